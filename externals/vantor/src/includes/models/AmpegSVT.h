#pragma once

#include "models/LiteModelWrapper.h"

#include "VantorLib/models/placeholders/PlaceholderAmpModel.h"

namespace Vantor
{

/** The SVT bass head as the amp simulator holds it; a pass-through placeholder with the model's 17 records until the
   circuit model exists. */
using AmpegSVT = LiteModelWrapper<VantorLib::PlaceholderAmpModel<17>, 17>;

} // namespace Vantor
