#pragma once

#include "models/LiteModelWrapper.h"

#include "VantorLib/models/Peavey5150II/Peavey5150II.h"

namespace Vantor
{

/** The 5150 II amp head as the amp simulator holds it: the wrapper builds the whole model at the slot's rate and
    forwards to it; thirteen parameter records. */
using Peavey5150II = LiteModelWrapper<VantorLib::Peavey5150II, 13>;

} // namespace Vantor
