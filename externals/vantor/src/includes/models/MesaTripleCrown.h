#pragma once

#include "models/LiteModelWrapper.h"

#include "VantorLib/models/placeholders/PlaceholderAmpModel.h"

namespace Vantor
{

/** The Triple Crown amp head as the amp simulator holds it; a pass-through placeholder with the model's 23 records
   until the circuit model exists. */
using MesaTripleCrown = LiteModelWrapper<VantorLib::PlaceholderAmpModel<23>, 23>;

} // namespace Vantor
