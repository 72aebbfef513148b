#pragma once

#include "models/LiteModelWrapper.h"

#include "VantorLib/models/AmpegSVT/AmpegSVT.h"

namespace Vantor
{

/** The SVT bass head (channel 1) as the amp simulator holds it: the wrapper builds the whole model at the slot's
    rate and forwards to it; seventeen parameter records. */
using AmpegSVT = LiteModelWrapper<VantorLib::AmpegSVT, 17>;

} // namespace Vantor
