/*
 * Maps four knobs to pot-leg resistances and passes them, with the source resistance, to a
 * polynomial function that fills the analog coefficient arrays. The channel classes only supply
 * two pot values to the shared base constructor. That constructor stores them before it computes
 * the first coefficients, because getResistances() reads them.
 */
#include "VantorLib/models/DiezelVH4/DiezelVH4Tonestack.h"

#include "VantorLib/models/StageFilterKnobLaw.h"

namespace VantorLib
{

DiezelVH4Tonestack::DiezelVH4Tonestack (float sampleRate, double sourceResistanceOhms, double midPotOhms,
                                        double treblePotOhms)
    : ParametricIIRFilter (sampleRate), sourceResistance (sourceResistanceOhms), midPot (midPotOhms),
      treblePot (treblePotOhms)
{
    // The derived classes add no state, so the coefficient function can run from here.
    DiezelVH4Tonestack::onParameterValueChange();
}

DiezelVH4Tonestack::~DiezelVH4Tonestack() = default;

DiezelVH4TonestackResistances DiezelVH4Tonestack::getResistances() const noexcept
{
    const double t0 = StageFilterKnobLaw::audio (parameters[bass]);
    const double t1 = StageFilterKnobLaw::linear (parameters[mids]);
    const double t2 = StageFilterKnobLaw::linear (parameters[treble]);
    const double t3 = StageFilterKnobLaw::audio (parameters[volume]);

    DiezelVH4TonestackResistances r;
    r.sourceResistance = sourceResistance;
    // The upper part of the mid pot is in series with the bass leg, and the two mid parts add up
    // to midPot. For t1 = 0.25 and 22000 Ohm, 16500 goes here and 5500 to midLower.
    r.bassAndMid = t0 * 1000000.0 + (1.0 - t1) * midPot;
    r.midLower = t1 * midPot;
    r.trebleUpper = (1.0 - t2) * treblePot;
    r.trebleLower = t2 * treblePot;
    // The fixed 470000 Ohm remains at full volume; t3 = 0.5 gives 705000 above and 235000 below.
    r.volumeUpper = (1.0 - t3) * 470000.0 + 470000.0;
    r.volumeLower = t3 * 470000.0;
    return r;
}

void DiezelVH4Tonestack::onParameterValueChange()
{
    // The denominator array is passed first, then the numerator.
    computeDiezelVH4TonestackPolynomials (getResistances(), analogDenominator, analogNumerator);
    updateCoefficients();
}

DiezelVH4TonestackChannel2::DiezelVH4TonestackChannel2 (float sampleRate, double sourceResistanceOhms)
    : DiezelVH4Tonestack (sampleRate, sourceResistanceOhms, 22000.0, 220000.0)
{
}

DiezelVH4TonestackChannel2::~DiezelVH4TonestackChannel2() = default;

DiezelVH4TonestackChannel3::DiezelVH4TonestackChannel3 (float sampleRate, double sourceResistanceOhms)
    : DiezelVH4Tonestack (sampleRate, sourceResistanceOhms, 25000.0, 250000.0)
{
}

DiezelVH4TonestackChannel3::~DiezelVH4TonestackChannel3() = default;

} // namespace VantorLib
