#pragma once

#include "VantorLib/devices/ShockleyAntiparallelDiodesCurrentModel.h"

namespace VantorLib
{

/** The LED pair of the BrannochReravuZoduzirir head's TS boost, shared read-only by every instance of the model. */
namespace BrannochReravuZoduzirirTSDiodeModels
{

/** Saturation current (amperes), 1 / (n Vt) (per volt) and parallel conductance (siemens) of one LED. */
inline constexpr ShockleyAntiparallelDiodesCurrentModel::Parameters ledParameters{ 2.6562499999999995e-16,
                                                                                   16.099709607359866, 1.92e-07 };

/** The pair, built on first use inside a function-local static from ledParameters: the symmetric set as given, the
    asymmetric set with the second diode's 1 / (n Vt) times 0.5 and its parallel conductance times 1.5, derived when
    the object is built. The boost's clipping stage keeps its address; nothing changes it afterwards. */
const ShockleyAntiparallelDiodesCurrentModel& shockleyModelLed() noexcept;

} // namespace BrannochReravuZoduzirirTSDiodeModels
} // namespace VantorLib
