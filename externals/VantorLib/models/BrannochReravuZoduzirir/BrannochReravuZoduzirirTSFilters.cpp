/*
 * Turns pot positions and circuit values into analog transfer functions, in ascending powers of s,
 * and hands them to the filter base for the bilinear transform. The input buffer has a fixed
 * function, while tone and level rebuild theirs from the knob as two pot legs whose sum stays at
 * the full pot resistance. Both add their fixed sourceResistance to 1 kOhm as the series
 * resistance R, so it has to be set before any coefficients are computed.
 */
#include "VantorLib/models/BrannochReravuZoduzirir/BrannochReravuZoduzirirTSFilters.h"

#include "VantorLib/models/BrannochReravuZoduzirir/BrannochReravuZoduzirirKnobTapers.h"
#include "VantorLib/models/StageFilterKnobLaw.h"

namespace VantorLib
{

//======================================================================================================================
// Input buffer.

BrannochReravuZoduzirirTSInputBuffer::BrannochReravuZoduzirirTSInputBuffer (float sampleRate) : IIRFilter (sampleRate)
{
    // The denominator is the first argument; swapping the two arrays would still compile but
    // invert the response.
    setAnalogCoefficients (denominator, numerator);
}

BrannochReravuZoduzirirTSInputBuffer::~BrannochReravuZoduzirirTSInputBuffer() = default;

//======================================================================================================================
// Tone.

BrannochReravuZoduzirirTSToneFilter::BrannochReravuZoduzirirTSToneFilter (float sampleRate, double sourceResistanceOhms)
    : ParametricIIRFilter (sampleRate), sourceResistance (sourceResistanceOhms)
{
    onParameterValueChange();
}

BrannochReravuZoduzirirTSToneFilter::~BrannochReravuZoduzirirTSToneFilter() = default;

// Both halves reach t = 1 at x = 0.5, so the curve has no step there, and both divisors stay
// within 1 .. 6 for x in 0 .. 1. For example x = 0.25 gives b = 0.5, t = 0.5 / 3.5 = 0.143 and d =
// 0.071, while x = 0.75 gives the mirror value 0.929.
float BrannochReravuZoduzirirTSToneFilter::taper (float knob) noexcept
{
    const float x = BrannochReravuZoduzirirKnobTapers::unitInterval (knob);
    float t;
    if (x < 0.5f)
    {
        const float b = 2.0f * x;
        t = b / (6.0f - 5.0f * b);
    }
    else
    {
        const float c = 2.0f * x - 1.0f;
        t = 1.0f + 6.0f * c / (5.0f * c + 1.0f);
    }
    return 0.5f * t;
}

void BrannochReravuZoduzirirTSToneFilter::onParameterValueChange()
{
    const double d = taper (parameters[0]);
    const double f = 20000.0 * d;
    const double e = 20000.0 * (1.0 - d);
    const double R = sourceResistance + 1000.0;

    double* const a = analogDenominator;
    double* const b = analogNumerator;
    // At either end of the knob one leg is 0 and the e * f products vanish, but e + f stays 20
    // kOhm, so this term never drops out.
    b[0] = 10000.01 * (e + f);
    b[1] = 1.55160855720701 * e + 6.25166025725401 * f + 0.0047000047 * e * f;
    b[2] = 8.68595874458206e-08 * (e + f) + 2.63202895202632e-10 * e * f;
    b[3] = 0.0;
    a[0] = 10000.01 * (e + f) + R * (e + f);
    a[1] = 1.55160855720701 * (e + f) + 0.00532516587056 * R * e + 0.00062516117056 * R * f + 0.0047000047 * e * f +
           4.7e-07 * R * e * f;
    a[2] = 8.68595874458206e-08 * (e + f) + 7.31974910339905e-08 * R * e + 7.29342881387879e-08 * R * f +
           2.63202895202632e-10 * e * f + 2.209265411632e-10 * R * e * f;
    // With a source resistance of 0 or more, R is at least 1000, which keeps this term above 0 and
    // the denominator at third order.
    a[3] = 4.08240060995357e-15 * R * (e + f) + 1.23705360745237e-17 * R * e * f;

    updateCoefficients();
}

//======================================================================================================================
// Level.

BrannochReravuZoduzirirTSLevelFilter::BrannochReravuZoduzirirTSLevelFilter (float sampleRate,
                                                                            double sourceResistanceOhms)
    : ParametricIIRFilter (sampleRate), sourceResistance (sourceResistanceOhms)
{
    setAnalogCoefficients (initialDenominator, initialNumerator);
}

BrannochReravuZoduzirirTSLevelFilter::~BrannochReravuZoduzirirTSLevelFilter() = default;

void BrannochReravuZoduzirirTSLevelFilter::onParameterValueChange()
{
    const double v = StageFilterKnobLaw::clamp (parameters[0]);
    // The clamp keeps h at 500 ohms or more, so the numerator never becomes zero.
    const double h = 100000.0 * v;
    const double l = 100000.0 * (1.0 - v);
    const double R = sourceResistance + 1000.0;

    double* const a = analogDenominator;
    double* const b = analogNumerator;
    b[0] = 0.0;
    b[1] = 0.0;
    b[2] = 0.0;
    // Only the s cubed term is set, so DC is blocked and the high-frequency gain is b[3] / a[3]:
    // for v = 0.5 and R = 1000 that is 0.05 / 0.10365, about 0.482.
    b[3] = 1.00000011e-06 * h;
    a[0] = 1.0;
    a[1] = 2.00100021 + 1e-06 * R + 2e-06 * h + 1e-06 * l;
    a[2] = 1.00100021001 + 2.00100021e-06 * R + 3.00200041e-06 * h + 2.00100021e-06 * l + 1e-12 * R * h + 1e-12 * h * l;
    a[3] = 1.00100021001e-06 * (R + h + l) + 1.0010002e-12 * h * (R + l);

    updateCoefficients();
}

} // namespace VantorLib
