#pragma once

#include "models/LiteModelWrapper.h"

#include "VantorLib/models/placeholders/PlaceholderAmpModel.h"

namespace Vantor
{

/** The Uberschall amp head as the amp simulator holds it; a pass-through placeholder with the model's 19 records until
   the circuit model exists. */
using BognerUberschall = LiteModelWrapper<VantorLib::PlaceholderAmpModel<19>, 19>;

} // namespace Vantor
