#pragma once

#include "models/LiteModelWrapper.h"

#include "VantorLib/models/placeholders/PlaceholderAmpModel.h"

namespace Vantor
{

/** The Purple Nightmare head as the amp simulator holds it; a pass-through placeholder with the model's 26 records
    until the circuit model exists. */
using BrannochReravuZoduzirir = LiteModelWrapper<VantorLib::PlaceholderAmpModel<26>, 26>;

} // namespace Vantor
