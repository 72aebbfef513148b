/*
 * Computes the analog functions of three tone stacks and passes them to the filter base for the
 * bilinear transform. Lead and crunch first convert knobs into resistor legs and a switched
 * capacitor, then evaluate the network polynomials and force the structurally absent numerator
 * terms to zero before the update. The clean stack skips those steps and writes constants. Each
 * constructor runs its coefficient function once, after sourceResistance is set, so a filter has
 * valid coefficients before any knob moves.
 */
#include "VantorLib/models/BrannochReravuZoduzirir/BrannochReravuZoduzirirTonestacks.h"

#include "VantorLib/models/BrannochReravuZoduzirir/BrannochReravuZoduzirirKnobTapers.h"
#include "VantorLib/models/StageFilterKnobLaw.h"

namespace VantorLib
{

//======================================================================================================================
// Lead.

BrannochReravuZoduzirirLeadTonestack::BrannochReravuZoduzirirLeadTonestack (float sampleRate,
                                                                            double sourceResistanceOhms)
    : ParametricIIRFilter (sampleRate), sourceResistance (sourceResistanceOhms)
{
    onParameterValueChange();
}

BrannochReravuZoduzirirLeadTonestack::~BrannochReravuZoduzirirLeadTonestack() = default;

BrannochReravuZoduzirirLeadTonestack::Legs BrannochReravuZoduzirirLeadTonestack::getLegs() const noexcept
{
    const double t0 = StageFilterKnobLaw::audio (parameters[0]);  // bass
    const double t1 = StageFilterKnobLaw::linear (parameters[1]); // mid
    const double t2 = StageFilterKnobLaw::linear (parameters[2]); // treble
    const double t3 = StageFilterKnobLaw::audio (parameters[3]);  // volume

    Legs q;
    q.Rs = sourceResistance;
    // The switch includes 0.5 in the larger value; a NaN fails the comparison and selects 500 pF.
    q.C1 = parameters[4] >= 0.5f ? 7.5e-10 : 5e-10;
    q.Rtu = 250000.0 * (1.0 - t2);
    q.Rtl = 250000.0 * t2;
    // The bass resistance is in series with the upper part of the mid pot, so turning mid up
    // lowers Rbm while it raises Rml.
    q.Rbm = 1000000.0 * t0 + 25000.0 * (1.0 - t1);
    q.Rml = 25000.0 * t1;
    q.Rvu = 470000.0 + 500000.0 * (1.0 - t3);
    const double volumeLeg = 500000.0 * t3;
    // The lower volume leg is loaded by 1 MOhm in parallel: with t3 = 0.5 the leg is 250 kOhm, Rvl
    // becomes 200 kOhm and Rvu 720 kOhm. The divisor is at least 1 MOhm, so it cannot reach 0.
    q.Rvl = volumeLeg * 1000000.0 / (volumeLeg + 1000000.0);
    return q;
}

void BrannochReravuZoduzirirLeadTonestack::onParameterValueChange()
{
    evaluatePolynomials (getLegs(), analogDenominator, analogNumerator);
    // These writes must follow evaluatePolynomials, which receives the same array, and precede the
    // transform; the response then starts at s squared and passes no DC.
    analogNumerator[0] = 0.0;
    analogNumerator[1] = 0.0;
    updateCoefficients();
}

//======================================================================================================================
// Crunch.

BrannochReravuZoduzirirCrunchTonestack::BrannochReravuZoduzirirCrunchTonestack (float sampleRate,
                                                                                double sourceResistanceOhms)
    : ParametricIIRFilter (sampleRate), sourceResistance (sourceResistanceOhms)
{
    onParameterValueChange();
}

BrannochReravuZoduzirirCrunchTonestack::~BrannochReravuZoduzirirCrunchTonestack() = default;

BrannochReravuZoduzirirCrunchTonestack::Legs BrannochReravuZoduzirirCrunchTonestack::getLegs() const noexcept
{
    using Tapers = BrannochReravuZoduzirirKnobTapers;
    const double a1 = Tapers::twoSlope (parameters[1]);     // bass
    const double a2 = Tapers::crunchMid (parameters[2]);    // mid
    const double a3 = Tapers::crunchTreble (parameters[3]); // treble
    const double a4 = Tapers::twoSlope (parameters[4]);     // volume

    Legs q;
    q.Rs = sourceResistance;
    q.C1 = parameters[0] >= 0.5f ? 5e-10 : 2.5e-10;
    // The added 1 ohm keeps the treble and mid legs above 0 at the ends of their travel: a3 = 0
    // gives Rtl = 1 and Rtu = 250001.
    q.Rtu = 250000.0 * (1.0 - a3) + 1.0;
    q.Rtl = 250000.0 * a3 + 1.0;
    q.Rb = 1000000.0 * a1 + 10000.0;
    q.Rm = 25000.0 * a2 + 1.0;
    // The volume legs have no such added resistance, so either one can be exactly 0; a4 = 0 gives
    // Rvl = 0.
    q.Rvu = 500000.0 * (1.0 - a4);
    q.Rvl = 500000.0 * a4;
    return q;
}

void BrannochReravuZoduzirirCrunchTonestack::onParameterValueChange()
{
    evaluatePolynomials (getLegs(), analogDenominator, analogNumerator);
    // Without terms 0 and 6 the numerator runs from s to the fifth power, so the stack passes no
    // DC.
    analogNumerator[0] = 0.0;
    analogNumerator[6] = 0.0;
    updateCoefficients();
}

//======================================================================================================================
// Clean.

BrannochReravuZoduzirirCleanTonestack::BrannochReravuZoduzirirCleanTonestack (float sampleRate,
                                                                              double sourceResistanceOhms)
    : ParametricIIRFilter (sampleRate), sourceResistance (sourceResistanceOhms)
{
    onParameterValueChange();
}

BrannochReravuZoduzirirCleanTonestack::~BrannochReravuZoduzirirCleanTonestack() = default;

void BrannochReravuZoduzirirCleanTonestack::onParameterValueChange()
{
    // Neither the knobs nor sourceResistance enter here, so a call only writes the same function
    // again.
    setAnalogCoefficients (denominator, numerator);
}

} // namespace VantorLib
