/*
 * Checks a second-order tone and level filter from knob setting to coefficients: a knob position
 * is tapered and limited, the analog polynomials are formed from it, and these are mapped to
 * digital ones for the current sample rate. The largest test writes the coefficients of several
 * settings to a text file, has a Python script recompute them with SciPy, and reads back responses
 * and deviations. The other tests cover the constructed state, the knob limits, and that moving
 * knobs and running blocks does not allocate.
 */
#include "vantor_dsp/overdrive/TubeScreamerToneLevelCircuit.h"

#include "AllocationCounter.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <fstream>
#include <numbers>
#include <sstream>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace TubeScreamerToneLevelCircuitTestFile
{

using Vantor::TubeScreamerToneLevelCircuit;

namespace
{
/** |H (j 2 pi f)| of the filter's analog polynomials. */
double analogMagnitude (const TubeScreamerToneLevelCircuit& c, double hz)
{
    // The coefficients are stored in ascending powers of s, constant term first, so the nested
    // form below evaluates b[0] + b[1] s + b[2] s². At 0 Hz it reduces to |b[0] / a[0]|.
    const std::complex<double> s (0.0, 2.0 * std::numbers::pi * hz);
    const double* a = c.getAnalogDenominator();
    const double* b = c.getAnalogNumerator();
    return std::abs ((b[0] + s * (b[1] + s * b[2])) / (a[0] + s * (a[1] + s * a[2])));
}

// One setting for the SciPy comparison. Tone and level are raw knob travel from 0 to 1, before
// taper and limit.
struct Knobs
{
    float tone, level;
    // Leaves out the fixed 1000 that is added when a case is written, so 51000 here reaches the
    // script as 52000.
    double seriesResistance;
    int toneTaper, levelTaper;
};
} // namespace

TEST (TubeScreamerToneLevelCircuit, ConstructionSetsTheMiddleKnobsAndTheirTapers)
{
    TubeScreamerToneLevelCircuit c (0.0, 44100.0f);
    EXPECT_EQ (c.getParameter (0), 0.5f);
    EXPECT_EQ (c.getParameter (1), 0.5f);
    EXPECT_EQ (c.getToneTaper(), 3);
    EXPECT_EQ (c.getLevelTaper(), 0);
    EXPECT_EQ (c.getSeriesResistance(), 0.0);
    EXPECT_EQ (c.getSampleRate(), 44100.0f);
    EXPECT_NEAR (c.getDigitalDenominator()[0], 1.0, 1e-15); // the coefficients were computed once
    EXPECT_NE (c.getDigitalNumerator()[0], 0.0);
    EXPECT_NEAR (analogMagnitude (c, 0.0), 0.4333, 5e-5);
}

// The tapers apply before the 0.005 .. 0.995 limit, and each knob reaches its own pot.
TEST (TubeScreamerToneLevelCircuit, KnobsPassTheirTapersAndLimits)
{
    EXPECT_EQ (TubeScreamerToneLevelCircuit::taperedPosition (3, 0.0f), 0.005f);
    EXPECT_EQ (TubeScreamerToneLevelCircuit::taperedPosition (3, 1.0f), 0.995f);
    EXPECT_EQ (TubeScreamerToneLevelCircuit::taperedPosition (1, 0.5f), 0.15384616f);
    EXPECT_EQ (TubeScreamerToneLevelCircuit::taperedPosition (0, 0.3f), 0.3f);

    TubeScreamerToneLevelCircuit c (0.0, 44100.0f);
    c.setLevelTaper (1);
    c.setParameter (1, 0.5f, true);
    double expectedDen[3], expectedNum[3];
    // Tone 0.5 is still 0.5 after its taper 3, while level 0.5 becomes 0.15384616 under taper 1.
    // The series resistance is the total, 0 + 1000. The level is widened from float because the
    // comparison is exact, and a double literal would be a slightly different number.
    TubeScreamerToneLevelCircuit::computeAnalogCoefficients (0.5, double (0.15384616f), 1000.0, expectedDen,
                                                             expectedNum);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ (c.getAnalogDenominator()[i], expectedDen[i]) << i;
        EXPECT_EQ (c.getAnalogNumerator()[i], expectedNum[i]) << i;
    }

    // Every knob position at both ends keeps the coefficients finite.
    for (float tone : { 0.0f, 1.0f })
        for (float level : { 0.0f, 1.0f })
        {
            // Index 0 is the tone and 1 the level. The level still has taper 1 from above, so the
            // ends of two different tapers are visited.
            c.setParameter (0, tone, true);
            c.setParameter (1, level, true);
            for (int i = 0; i < 3; ++i)
            {
                EXPECT_TRUE (std::isfinite (c.getDigitalDenominator()[i]));
                EXPECT_TRUE (std::isfinite (c.getDigitalNumerator()[i]));
            }
        }
}

// The analog response against scipy.signal.freqs and the digital coefficients against scipy.signal.bilinear, at
// 44.1, 48 and 96 kHz, for the middle, the ends of the tone travel, other levels and series resistances.
TEST (TubeScreamerToneLevelCircuit, AgreesWithScipy)
{
    const Knobs knobs[] = {
        { 0.5f, 0.5f, 0.0, 3, 0 }, // T = L = 0.5, S = 1000
        { 1.0f, 0.5f, 0.0, 3, 0 }, // T = 0.995
        { 0.0f, 0.5f, 0.0, 3, 0 }, // T = 0.005
        { 0.3f, 0.8f, 0.0, 3, 1 }, { 0.7f, 0.05f, 51000.0, 3, 1 }, { 0.9f, 1.0f, 330000.0, 0, 0 },
    };
    const float rates[] = { 44100.0f, 48000.0f, 96000.0f };

    tessivar::test::TemporaryFolder folder;
    const std::string path = folder.file ("cases.txt");
    {
        // The stream lives in its own block so that it is closed, and its buffer flushed, before
        // the script opens the file.
        std::ofstream out (path);
        // 17 significant digits let a double survive the trip through text unchanged; the
        // tolerances of 1e-14 and 1e-12 depend on that.
        out.precision (17);
        // The rates are the inner loop, so setting k at rate r is row 3k + r: row 3 is full tone
        // at 44.1 kHz and row 6 is zero tone at 44.1 kHz.
        for (const auto& k : knobs)
        {
            for (float rate : rates)
            {
                // Built at 44.1 kHz and moved to the wanted rate last, so the digital coefficients
                // at 48 and 96 kHz come from the rate change and not from the constructor.
                TubeScreamerToneLevelCircuit c (k.seriesResistance, 44100.0f);
                c.setToneTaper (k.toneTaper);
                c.setLevelTaper (k.levelTaper);
                c.setParameter (0, k.tone, true);
                c.setParameter (1, k.level, true);
                c.setSampleRate (rate);
                // A line holds 16 numbers: rate, tapered tone, tapered level, total series
                // resistance, then four groups of three coefficients, denominator before numerator
                // and analog before digital.
                out << rate << ' ' << double (TubeScreamerToneLevelCircuit::taperedPosition (k.toneTaper, k.tone))
                    << ' ' << double (TubeScreamerToneLevelCircuit::taperedPosition (k.levelTaper, k.level)) << ' '
                    << k.seriesResistance + 1000.0;
                for (const double* array : { c.getAnalogDenominator(), c.getAnalogNumerator(),
                                             c.getDigitalDenominator(), c.getDigitalNumerator() })
                    for (int i = 0; i < 3; ++i)
                        out << ' ' << array[i];
                out << '\n';
            }
        }
    }

    const auto result =
        tessivar::test::runCommand (tessivar::test::pythonExecutable() + " '" + std::string (TESSIVAR_TEST_DATA_DIR) +
                                    "/tone_level_reference.py' '" + path + "'");
    ASSERT_EQ (result.exitCode, 0) << result.output;

    std::istringstream lines (result.output);
    std::vector<std::vector<double>> rows;
    for (std::string line; std::getline (lines, line);)
    {
        std::istringstream fields (line);
        std::vector<double> row;
        for (double v; fields >> v;)
            row.push_back (v);
        // Columns 0 to 2 are the magnitudes at DC, 1 kHz and 10 kHz; 3 and 4 are the deviations.
        // Parsing stops at the first field that is not a number, so stray text shows up as a wrong
        // count here, before a row is indexed.
        ASSERT_EQ (row.size(), 5u) << line;
        rows.push_back (row);
    }
    ASSERT_EQ (rows.size(), std::size (knobs) * std::size (rates));

    for (size_t i = 0; i < rows.size(); ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_LT (rows[i][3], 1e-14); // analog polynomials
        EXPECT_LT (rows[i][4], 1e-12); // digital coefficients
    }

    // The published responses: DC, 1 kHz and 10 kHz at T = L = 0.5, and 1 kHz at both ends of the tone.
    EXPECT_NEAR (rows[0][0], 0.4333, 5e-5);
    EXPECT_NEAR (rows[0][1], 0.2840, 5e-5);
    EXPECT_NEAR (rows[0][2], 0.0376, 5e-5);
    EXPECT_NEAR (rows[3][1], 0.5101, 5e-5);
    EXPECT_NEAR (rows[6][1], 0.1593, 5e-5);

    // The filter's own analog response agrees with freqs.
    TubeScreamerToneLevelCircuit middle (0.0, 44100.0f);
    // A freshly constructed filter has the same knobs, tapers and resistance as row 0, so the two
    // can be compared directly.
    EXPECT_NEAR (analogMagnitude (middle, 1000.0), rows[0][1], 1e-12);
}

TEST (TubeScreamerToneLevelCircuit, KnobChangesAndProcessingAllocateNothing)
{
    TubeScreamerToneLevelCircuit c (51000.0, 48000.0f);
    std::vector<double> buffer (256, 0.25);
    // Counting starts after the filter and the buffer exist, since both may allocate while being
    // set up.
    tessivar::test::AllocationScope scope;
    for (int i = 0; i <= 20; ++i)
    {
        // Even steps move the tone and odd steps the level, so both are redesigned between blocks:
        // tone 0, level 0.05, tone 0.1 and so on up to tone 1.
        c.setParameter (i % 2, float (i) / 20.0f, true);
        c.process (buffer.data(), buffer.data(), int (buffer.size()));
    }
    c.setSampleRate (96000.0f);
    c.resetMemory();
    EXPECT_EQ (scope.count(), 0u);
}

} // namespace TubeScreamerToneLevelCircuitTestFile
