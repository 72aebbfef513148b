/*
 * Binds the fixed analog coefficient pair to the filter base.
 */
#include "VantorLib/models/BrannochReravuZoduzirir/BrannochReravuZoduzirirFxLoopFilter.h"

namespace VantorLib
{

BrannochReravuZoduzirirFxLoopFilter::BrannochReravuZoduzirirFxLoopFilter (float sampleRate) : IIRFilter (sampleRate)
{
    // Denominator first: both arrays share one type, so swapped arguments would still compile.
    setAnalogCoefficients (denominator, numerator);
}

BrannochReravuZoduzirirFxLoopFilter::~BrannochReravuZoduzirirFxLoopFilter() = default;

} // namespace VantorLib
