#pragma once

#include "models/LiteModelWrapper.h"

#include "VantorLib/models/Uberschall/Uberschall.h"

namespace Vantor
{

/** The Uberschall amp head as the amp simulator holds it: the wrapper builds the whole model at the slot's rate and
    forwards to it; nineteen parameter records. */
using BognerUberschall = LiteModelWrapper<VantorLib::Uberschall, 19>;

} // namespace Vantor
