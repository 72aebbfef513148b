#pragma once

#include "models/LiteModelWrapper.h"

#include "VantorLib/models/WayHugeSwollenPickleMKII/WayHugeSwollenPickleMKII.h"

namespace Vantor
{

/** The fuzz pedal as the amp simulator holds it: the wrapper owns one circuit model and forwards to it; nine
    parameter records. */
using WayHugeSwollenPickleMKII = LiteModelWrapper<VantorLib::WayHugeSwollenPickleMKII, 9>;

} // namespace Vantor
