#pragma once

#include "models/FloatLiteModelWrapper.h"

#include "VantorLib/models/FocusriteIsa110/FocusriteIsa110Simplified.h"

namespace Vantor
{

/** The processor's closing equaliser, one per output channel: float blocks through the double model. */
using FocusriteIsa110 = FloatLiteModelWrapper<VantorLib::FocusriteIsa110Simplified, 13>;

} // namespace Vantor
