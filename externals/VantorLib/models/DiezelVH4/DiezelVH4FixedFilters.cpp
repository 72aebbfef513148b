/*
 * Each constructor writes an analog transfer function into the base filter's arrays, where index k
 * holds the s^k coefficient. It then calls updateCoefficients(), which must come last because it
 * works from both arrays.
 */
#include "VantorLib/models/DiezelVH4/DiezelVH4FixedFilters.h"

namespace VantorLib
{

DiezelVH4InputFilter::DiezelVH4InputFilter (float sampleRate) : IIRFilter (sampleRate)
{
    analogDenominator[0] = 383381564516.129;
    analogDenominator[1] = 16551674269.277418;
    analogDenominator[2] = 21948.350803870966;
    analogDenominator[3] = 0.0007504838709677419;

    analogNumerator[0] = 381474193548.3871;
    analogNumerator[1] = 16469017736.774193;
    analogNumerator[2] = 1500.9677419354834;
    // With no s^3 term above a third-order denominator, the analog gain falls towards zero at high
    // frequencies.
    analogNumerator[3] = 0.0;

    updateCoefficients();
}

DiezelVH4InputFilter::~DiezelVH4InputFilter() = default;

DiezelVH4Interstage23Channel3::DiezelVH4Interstage23Channel3 (float sampleRate, double sourceResistanceOhms)
    : IIRFilter (sampleRate), sourceResistance (sourceResistanceOhms)
{
    const double Z = sourceResistance;
    analogDenominator[0] = 249757.0750988142;
    // Z leaves this term alone; for Z = 1000 the next one becomes 886.0439 + 1.1739 = 887.2178.
    analogDenominator[1] = 886.0439402415813 + 0.001173858252964427 * Z;
    analogDenominator[2] = 0.7107307015092176 + 1.4058396246690278e-06 * Z;
    analogDenominator[3] = 4.780349606086959e-05 + 1.9718351473043484e-10 * Z;

    analogNumerator[0] = 0.0;
    analogNumerator[1] = 586.9291264822135;
    analogNumerator[2] = 0.636682295083004;
    analogNumerator[3] = 6.253043478260871e-08;

    updateCoefficients();
}

DiezelVH4Interstage23Channel3::~DiezelVH4Interstage23Channel3() = default;

} // namespace VantorLib
