/*
 * Writes three analog transfer functions as coefficient arrays, where index k belongs to s^k, and
 * converts each to digital form once at construction. The input filter uses plain constants, while
 * the two interstage filters first add the driving stage's impedance to their denominators. No
 * knob reaches these filters, so the stage that supplies Zs must exist before they are built.
 */
#include "VantorLib/models/Uberschall/UberschallFixedFilters.h"

namespace VantorLib
{

UberschallInputFilter::UberschallInputFilter (float sampleRate) : IIRFilter (sampleRate)
{
    // Gain at DC is 376652941176.47 / 378536205882.35, about 0.995, and the s^2 ratio 1707.55 /
    // 205036.9 sets a floor of about 0.0083.
    analogDenominator[0] = 378536205882.3529;
    analogDenominator[1] = 1681849576.5992708;
    analogDenominator[2] = 205036.91420029415;
    analogDenominator[3] = 0.0;
    analogNumerator[0] = 376652941176.4706;
    analogNumerator[1] = 1649244827.647059;
    analogNumerator[2] = 1707.5514705882356;
    analogNumerator[3] = 0.0;
    updateCoefficients();
}
UberschallInputFilter::~UberschallInputFilter() = default;

UberschallInterstage23Lead::UberschallInterstage23Lead (float sampleRate, double sourceImpedanceOhms)
    : IIRFilter (sampleRate), zs (sourceImpedanceOhms)
{
    const double Zs = zs;
    analogDenominator[0] = 2.8852855e17;
    analogDenominator[1] = 2.569483404748e15 + 6.98239091e9 * Zs;
    analogDenominator[2] = 4.3778533639476514e12 + 1.5795930803021602e7 * Zs;
    analogDenominator[3] = 2.9759701040859246e8 + 1.1564607494985603e3 * Zs;
    analogDenominator[4] = 9.866836155369603e1 + 5.089277191680002e-4 * Zs;
    analogNumerator[0] = 0.0;
    analogNumerator[1] = 9.583794957e14;
    analogNumerator[2] = 2.1576674812511284e12;
    analogNumerator[3] = 1.2488025962301122e8;
    analogNumerator[4] = 0.0;
    updateCoefficients();
}
UberschallInterstage23Lead::~UberschallInterstage23Lead() = default;

UberschallInterstage34Lead::UberschallInterstage34Lead (float sampleRate, double sourceImpedanceOhms)
    : IIRFilter (sampleRate), zs (sourceImpedanceOhms)
{
    const double Zs = zs;
    analogDenominator[0] = 244329.900990099;
    analogDenominator[1] = 2549.293549642772 + 0.0056195877227722775 * Zs;
    // Zs lowers the mid-band gain b[1] / a[1]: it is about 0.991 at 0 ohms and 0.893 at 50000
    // ohms, where this sum gains 281.
    analogDenominator[2] = 0.11868719828283565 + 3.05358576455604e-6 * Zs;
    analogDenominator[3] = 1.1868719828283567e-10 * Zs;
    analogNumerator[0] = 0.0;
    analogNumerator[1] = 2526.371176237624;
    analogNumerator[2] = 0.00035705555643564355;
    analogNumerator[3] = 0.0;
    updateCoefficients();
}
UberschallInterstage34Lead::~UberschallInterstage34Lead() = default;

} // namespace VantorLib
