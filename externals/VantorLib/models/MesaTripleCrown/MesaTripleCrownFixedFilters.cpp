/*
 * Fills in the analog coefficients of two fixed coupling filters, where the array index is the
 * power of s, and has the base class transform them. With no knobs involved, the constructors do
 * all the work, and the source impedance enters the denominators alone.
 */
#include "VantorLib/models/MesaTripleCrown/MesaTripleCrownFixedFilters.h"

namespace VantorLib
{

MesaTripleCrownInterstage23OrangeRed::MesaTripleCrownInterstage23OrangeRed (float sampleRate,
                                                                            double sourceImpedanceOhms)
    : IIRFilter (sampleRate), zs (sourceImpedanceOhms)
{
    const double Zs = zs;
    analogDenominator[0] = 4.078244186046512e6;
    // For Zs = 1000 ohms the second term adds about 81.6 to 120236.4.
    analogDenominator[1] = 1.2023641434139533e5 + 8.156488372093024e-2 * Zs;
    analogDenominator[2] = 9.316046192372093 + 6.720705432558141e-6 * Zs;
    analogDenominator[3] = 6.927992372093024e-6 + 1.4740409302325582e-11 * Zs;

    // Zero first and last numerator terms make the gain vanish at DC and towards infinite
    // frequency.
    analogNumerator[0] = 0.0;
    analogNumerator[1] = 8.156488372093023e4;
    analogNumerator[2] = 6.156577618604653;
    analogNumerator[3] = 0.0;

    // Comes last, since it works from the arrays set above.
    updateCoefficients();
}

MesaTripleCrownInterstage23OrangeRed::~MesaTripleCrownInterstage23OrangeRed() = default;

MesaTripleCrownInterstage34OrangeRed::MesaTripleCrownInterstage34OrangeRed (float sampleRate,
                                                                            double sourceImpedanceOhms)
    : IIRFilter (sampleRate), zs (sourceImpedanceOhms)
{
    const double Zs = zs;
    analogDenominator[0] = 4.595641878669276e5;
    analogDenominator[1] = 3.5622468893072405e3 + 9.65084794520548e-3 * Zs;
    analogDenominator[2] = 3.429153175818083 + 1.414471187701761e-5 * Zs;
    analogDenominator[3] = 1.3715339107632092e-4 + 4.466450377383641e-9 * Zs;
    // With Zs = 0 this term vanishes and the denominator drops to third order.
    analogDenominator[4] = 1.3715339107632094e-13 * Zs;

    analogNumerator[0] = 0.0;
    analogNumerator[1] = 3.0331236399217223e3;
    analogNumerator[2] = 3.3006715622700593;
    analogNumerator[3] = 3.83600782778865e-7;
    analogNumerator[4] = 0.0;

    updateCoefficients();
}

MesaTripleCrownInterstage34OrangeRed::~MesaTripleCrownInterstage34OrangeRed() = default;

} // namespace VantorLib
