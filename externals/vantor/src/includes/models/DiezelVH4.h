#pragma once

#include "models/LiteModelWrapper.h"

#include "VantorLib/models/placeholders/PlaceholderAmpModel.h"

namespace Vantor
{

/** The VH4 amp head as the amp simulator holds it; a pass-through placeholder with the model's 20 records until the
   circuit model exists. */
using DiezelVH4 = LiteModelWrapper<VantorLib::PlaceholderAmpModel<20>, 20>;

} // namespace Vantor
