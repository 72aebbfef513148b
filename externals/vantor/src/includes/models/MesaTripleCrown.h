#pragma once

#include "models/LiteModelWrapper.h"

#include "VantorLib/models/MesaTripleCrown/MesaTripleCrown.h"

namespace Vantor
{

/** The Triple Crown amp head as the amp simulator holds it: the wrapper builds the whole model at the slot's rate
    and forwards to it; twenty-three parameter records. */
using MesaTripleCrown = LiteModelWrapper<VantorLib::MesaTripleCrown, 23>;

} // namespace Vantor
