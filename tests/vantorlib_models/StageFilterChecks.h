#pragma once

// Checks shared by the amp models' stage-filter tests: the coefficient arrays as one vector, a knob sweep through
// good and bad values, the stored-value and notify-flag contract of setParameter, and a rate change that keeps the
// analog arrays.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace stage_filter_checks
{

/** Knob values of the sweeps: the usual grid, a NaN and values outside [0, 1]. */
inline const float knobValues[] = { 0.0f,  0.0269f, 0.25f, 0.5f,
                                    0.75f, 0.9991f, 1.0f,  std::numeric_limits<float>::quiet_NaN(),
                                    -1.0f, 1.1f,    3.0f };

/** The analog and digital arrays of a filter, in that order. */
template <typename Filter>
std::vector<double> allCoefficients (const Filter& f)
{
    std::vector<double> all;
    for (const double* array :
         { f.getAnalogDenominator(), f.getAnalogNumerator(), f.getDigitalDenominator(), f.getDigitalNumerator() })
        all.insert (all.end(), array, array + Filter::order + 1);
    return all;
}

/** The analog denominator and numerator, in that order. */
template <typename Filter>
std::vector<double> analogCoefficients (const Filter& f)
{
    std::vector<double> all (f.getAnalogDenominator(), f.getAnalogDenominator() + Filter::order + 1);
    all.insert (all.end(), f.getAnalogNumerator(), f.getAnalogNumerator() + Filter::order + 1);
    return all;
}

inline bool sameBits (const std::vector<double>& a, const std::vector<double>& b)
{
    return a.size() == b.size() && std::memcmp (a.data(), b.data(), a.size() * sizeof (double)) == 0;
}

/** Each of got's values within rel of its expected value (relative), the expected zeros exactly. */
inline void expectRow (const double* got, const std::vector<double>& expected, double rel, const char* what)
{
    for (size_t k = 0; k < expected.size(); ++k)
    {
        if (expected[k] == 0.0)
            EXPECT_EQ (got[k], 0.0) << what << "[" << k << "]";
        else
            EXPECT_NEAR (got[k], expected[k], rel * std::fabs (expected[k])) << what << "[" << k << "]";
    }
}

/** Every knob of the filter through every test value, the others at 0.5; calls check after each evaluation. */
template <typename Filter, typename Check>
void sweepKnobs (Filter& filter, Check check)
{
    for (int k = 0; k < Filter::numParameters; ++k)
    {
        for (float v : knobValues)
        {
            filter.setParameter (k, v, true);
            check();
        }
        filter.setParameter (k, 0.5f, true);
    }
}

/** The stored value gives bit-identical arrays; notify false only stores; a new value changes them and the old one
    brings them back. Every knob starts at 0.5; knob k moves to changed[k] (0.9 for every knob when none are given:
    a switch that reads 0.5 and 0.9 alike needs another value). */
template <typename Filter>
void checkStoredValueAndNotifyFlag (Filter& filter, std::vector<float> changed = {})
{
    changed.resize (static_cast<size_t> (Filter::numParameters), 0.9f);
    for (int k = 0; k < Filter::numParameters; ++k)
    {
        const float value = changed[static_cast<size_t> (k)];
        const std::vector<double> before = allCoefficients (filter);
        filter.setParameter (k, filter.getParameter (k), true);
        EXPECT_TRUE (sameBits (before, allCoefficients (filter))) << k;

        filter.setParameter (k, value, false);
        EXPECT_EQ (filter.getParameter (k), value);
        EXPECT_TRUE (sameBits (before, allCoefficients (filter))) << "notify false only stores, knob " << k;
        filter.setParameter (k, value, true);
        EXPECT_FALSE (sameBits (before, allCoefficients (filter))) << k;
        filter.setParameter (k, 0.5f, true);
        EXPECT_TRUE (sameBits (before, allCoefficients (filter))) << k;
    }
}

/** A filter at 48 kHz: 192 kHz changes only the digital arrays, and 48 kHz again restores them bit for bit. */
template <typename Filter>
void checkRateChange (Filter& filter)
{
    const std::vector<double> before = allCoefficients (filter);
    const int n = Filter::order + 1;
    filter.setSampleRate (192000.0f);
    const std::vector<double> after = allCoefficients (filter);
    EXPECT_EQ (std::memcmp (before.data(), after.data(), 2 * n * sizeof (double)), 0) << "analog arrays kept";
    EXPECT_NE (std::memcmp (before.data() + 2 * n, after.data() + 2 * n, 2 * n * sizeof (double)), 0);
    filter.setSampleRate (48000.0f);
    EXPECT_TRUE (sameBits (before, allCoefficients (filter)));
}

} // namespace stage_filter_checks
