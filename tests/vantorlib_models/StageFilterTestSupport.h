#pragma once

// Helpers of the amp models' stage-filter tests: the coefficient arrays of a filter as one list, bitwise
// comparison, and a sweep of every knob through a list of values.

#include <cstring>
#include <vector>

namespace tessivar::test
{

/** The analog denominator and numerator, then the digital denominator and numerator, order + 1 values each. */
template <typename Filter>
std::vector<double> allCoefficients (const Filter& f)
{
    std::vector<double> all;
    for (const double* array :
         { f.getAnalogDenominator(), f.getAnalogNumerator(), f.getDigitalDenominator(), f.getDigitalNumerator() })
        all.insert (all.end(), array, array + Filter::order + 1);
    return all;
}

inline bool sameBits (const std::vector<double>& a, const std::vector<double>& b)
{
    return a.size() == b.size() && std::memcmp (a.data(), b.data(), a.size() * sizeof (double)) == 0;
}

/** Every knob of the filter through every value, the others at 0.5, each with its coefficient update; calls check
    after each evaluation. */
template <typename Filter, typename Values, typename Check>
void sweepKnobs (Filter& filter, const Values& values, Check check)
{
    for (int k = 0; k < Filter::numParameters; ++k)
    {
        for (float v : values)
        {
            filter.setParameter (k, v, true);
            check();
        }
        filter.setParameter (k, 0.5f, true);
    }
}

} // namespace tessivar::test
