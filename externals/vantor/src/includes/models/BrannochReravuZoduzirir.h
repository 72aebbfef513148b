#pragma once

#include "models/LiteModelWrapper.h"

#include "VantorLib/models/BrannochReravuZoduzirir/BrannochReravuZoduzirir.h"

namespace Vantor
{

/** The Purple Nightmare head as the amp simulator holds it: the wrapper builds the model in 32-byte aligned,
    zero-filled storage at the slot's rate and forwards to it; 26 parameter records. */
using BrannochReravuZoduzirir = AlignedLiteModelWrapper<VantorLib::BrannochReravuZoduzirir, 26>;

} // namespace Vantor
