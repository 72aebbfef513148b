/*
 * Checks the filter through its coefficients alone; no audio is processed. The digital transfer
 * function is evaluated on the unit circle, and its level in dB is compared with values a Python
 * script computes for the same rate and frequencies. The analog table behind the digital
 * coefficients is compared exactly.
 */
#include "vantor_dsp/cabinet/SpeakerResonanceFilter.h"

#include "ReferenceFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <string>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace SpeakerResonanceFilterTestFile
{

using Vantor::SpeakerResonanceFilter;

namespace
{
// |H (e^jw)| in dB from the filter's digital coefficients (ascending powers of z^-1).
double responseDb (const SpeakerResonanceFilter<double>& filter, double frequency, double rate)
{
    // This is z^-1 on the unit circle; at a quarter of the rate it equals -j.
    const std::complex<double> z1 = std::polar (1.0, -2.0 * std::numbers::pi * frequency / rate);
    std::complex<double> numerator, denominator, power = 1.0;
    for (int i = 0; i <= 4; ++i)
    {
        numerator += filter.getDigitalNumerator()[i] * power;
        // Takes the leading denominator coefficient as 1 without reading element 0, so the other
        // coefficients must be normalised to it.
        denominator += (i == 0 ? 1.0 : filter.getDigitalDenominator()[i]) * power;
        power *= z1;
    }
    return 20.0 * std::log10 (std::abs (numerator / denominator));
}

std::vector<double> referenceDb (double rate, const std::vector<double>& frequencies)
{
    tessivar::test::TemporaryFolder folder;
    std::vector<std::string> arguments{ "resonance", std::to_string (rate), folder.file ("db.f64") };
    for (double f : frequencies)
        arguments.push_back (std::to_string (f));
    // EXPECT and not ASSERT, since GoogleTest's ASSERT macros return without a value and so need a
    // void function.
    EXPECT_TRUE (tessivar::test::runReferenceScript ("cabinet_reference.py", arguments));
    return tessivar::test::readDoubles (folder.file ("db.f64"));
}
} // namespace

TEST (SpeakerResonanceFilter, AnalogTableIsTranscribed)
{
    using Filter = SpeakerResonanceFilter<double>;
    const double numerator[5] = { -380933.882858662, -3345.4420106879443, -8.127164004165037, -0.008201245504436263,
                                  -6.546327052622022e-07 };
    const double denominator[5] = { -450228.51684929966, -2426.259410312306, -5.113368535823665, -0.008161523760950525,
                                    -3.2965550730270195e-07 };
    // An instance must hand out the same values as the static tables, bit for bit.
    const Filter filter (44100.0f);
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ (Filter::analogNumeratorCoefficients[i], numerator[i]) << i;
        EXPECT_EQ (Filter::analogDenominatorCoefficients[i], denominator[i]) << i;
        EXPECT_EQ (filter.getAnalogNumerator()[i], numerator[i]) << i;
        EXPECT_EQ (filter.getAnalogDenominator()[i], denominator[i]) << i;
    }
}

// The digitised response equals scipy's bilinear transform of the table at every rate, also after
// a rate change (the filter re-digitises); at 44100 Hz the landmarks of the speaker curve.
TEST (SpeakerResonanceFilter, ResponseEqualsScipyBilinear)
{
    std::vector<double> frequencies;
    // Steps of 12 percent give 62 points evenly spaced on a logarithmic axis, the last one below
    // 22050 Hz, half the lowest rate tested.
    for (double f = 20.0; f < 21000.0; f *= 1.12)
        frequencies.push_back (f);

    // Starting at 96000 makes each setSampleRate call below a real change: to 44100, to 48000,
    // then back to 96000. Coefficients left over from the previous rate would show as a mismatch.
    SpeakerResonanceFilter<double> changed (96000.0f);
    for (float rate : { 44100.0f, 48000.0f, 96000.0f })
    {
        SCOPED_TRACE (rate);
        const SpeakerResonanceFilter<double> filter (rate);
        changed.setSampleRate (rate);
        const auto expected = referenceDb (rate, frequencies);
        ASSERT_EQ (expected.size(), frequencies.size());
        for (std::size_t i = 0; i < frequencies.size(); ++i)
        {
            EXPECT_NEAR (responseDb (filter, frequencies[i], rate), expected[i], 0.01) << frequencies[i];
            EXPECT_NEAR (responseDb (changed, frequencies[i], rate), expected[i], 0.01) << frequencies[i];
        }
    }

    const SpeakerResonanceFilter<double> filter (44100.0f);
    // Fixed numbers that do not depend on the script; 6.73 dB is a gain of about 2.17.
    EXPECT_NEAR (responseDb (filter, 70.0, 44100.0), 6.73, 0.005);
    EXPECT_NEAR (responseDb (filter, 500.0, 44100.0), -0.06, 0.005);
    EXPECT_NEAR (responseDb (filter, 20000.0, 44100.0), 5.95, 0.005);
}

} // namespace SpeakerResonanceFilterTestFile
