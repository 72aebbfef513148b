#pragma once

#include "models/LiteModelWrapper.h"

#include "VantorLib/models/DiezelVH4/DiezelVH4.h"

namespace Vantor
{

/** The VH4 amp head (channels 2 and 3) as the amp simulator holds it: the wrapper builds the whole model at the
    slot's rate and forwards to it; twenty parameter records. */
using DiezelVH4 = LiteModelWrapper<VantorLib::DiezelVH4, 20>;

} // namespace Vantor
