#include "models/NamespacedGrimhollow.h"
#include "vantor_dsp/overdrive/PotTaper.h"

#include "AllocationCounter.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <numbers>
#include <random>
#include <sstream>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace GrimhollowODModelTestFile
{

using Vantor::GrimhollowODModel;
using Vantor::ODModeler;
using Mode = Vantor::AudioProcessor::ProcessingMode;

namespace
{
constexpr double twoPi = 2.0 * std::numbers::pi;

/** The pedal's controls 1 to 7, in index order. */
struct Knobs
{
    float drive = 0.0f, tone = 0.5f, level = 0.5f, mode = 0.0f, moreGain = 0.0f, clipping = 0.0f, fat = 0.0f;
};

/** A pedal as its owner sets it up: switched on, then every control applied in index order. */
void apply (GrimhollowODModel& pedal, const Knobs& k)
{
    const float values[] = { 1.0f, k.drive, k.tone, k.level, k.mode, k.moreGain, k.clipping, k.fat };
    for (int i = 0; i < 8; ++i)
        pedal.setParameterValue (i, values[i]);
}

/** Two seconds of plucked strings: notes with decaying harmonics, a short noise burst at each attack, one note
    ringing into the next, peaks around 0.6. The same for the same rate. */
std::vector<double> guitarLikeSignal (double rate)
{
    const int n = int (2.0 * rate);
    std::vector<double> x (size_t (n), 0.0);
    std::mt19937 engine (7);
    std::uniform_real_distribution<double> noise (-1.0, 1.0);
    const double notes[][2] = { { 0.00, 82.41 }, { 0.25, 110.0 }, { 0.5, 146.83 }, { 0.8, 196.0 },
                                { 1.1, 246.94 }, { 1.3, 329.63 }, { 1.55, 98.0 },  { 1.8, 659.26 } };
    for (const auto& note : notes)
    {
        const int start = int (note[0] * rate);
        for (int i = start; i < n; ++i)
        {
            const double t = (i - start) / rate;
            double v = 0.0;
            for (int h = 1; h <= 10; ++h)
                v += std::sin (twoPi * note[1] * h * t + 0.3 * h) * std::exp (-t * (1.5 + 0.8 * h)) / h;
            if (t < 0.004)
                v += 0.3 * noise (engine) * (1.0 - t / 0.004);
            x[size_t (i)] += 0.25 * v;
        }
    }
    return x;
}

std::vector<double> process (GrimhollowODModel& pedal, std::vector<double> x)
{
    pedal.processMono (x.data(), x.data(), int (x.size()));
    return x;
}

/** The shortest text that reads back as the same float, as a C++ literal ("0.7f", "1.0f"). */
std::string floatLiteral (float value)
{
    char text[32];
    for (int digits = 1; digits <= 9; ++digits)
    {
        std::snprintf (text, sizeof (text), "%.*g", digits, double (value));
        if (std::strtof (text, nullptr) == value)
            break;
    }
    std::string literal (text);
    if (literal.find_first_of (".e") == std::string::npos)
        literal += ".0";
    return literal + "f";
}

void writeDoubles (const std::string& path, const std::vector<double>& values)
{
    std::ofstream file (path, std::ios::binary);
    file.write (reinterpret_cast<const char*> (values.data()), std::streamsize (values.size() * sizeof (double)));
}
} // namespace

TEST (GrimhollowODModel, RegistersSevenControlsAndLeavesIndexZeroToTheSwitch)
{
    GrimhollowODModel pedal ("Overdrive", 44100.0f);
    EXPECT_EQ (pedal.getName(), Vantor::String ("Overdrive"));
    ASSERT_EQ (pedal.getNumParameters(), 8);
    const char* names[] = { "Drive", "Tone", "Level", "Mode", "More Gain", "Clipping", "Fat" };
    const float defaults[] = { 0.0f, 0.5f, 0.5f, 0.0f, 0.0f, 0.0f, 0.0f };
    for (int i = 1; i < 8; ++i)
    {
        EXPECT_EQ (pedal.getParameterName (i), Vantor::String (names[i - 1]));
        EXPECT_EQ (pedal.getParameterDefaultValue (i), defaults[i - 1]);
        EXPECT_EQ (pedal.getParameterRange (i).minimum, 0.0f);
        EXPECT_EQ (pedal.getParameterRange (i).maximum, 1.0f);
    }
    EXPECT_EQ (pedal.getParameterName (0), Vantor::String ("Parameter 0")); // not registered
    EXPECT_EQ (pedal.getModeler().getName(), Vantor::String ("OD Modeler"));
}

// The constructor sets the tapers and the modeller's fixed values, and replays none of the pedal's own controls
// ("Clipping" 0 would have set "Saturation" 0.22, "Fat" 0 the high-pass through its own path).
TEST (GrimhollowODModel, ConstructionAppliesTheFixedModellerValuesOnly)
{
    GrimhollowODModel pedal ("Overdrive", 44100.0f);
    const ODModeler& m = pedal.getModeler();
    EXPECT_EQ (m.getDriveTaper(), 3);
    EXPECT_EQ (m.getToneCircuit().getToneTaper(), 3);
    EXPECT_EQ (m.getToneCircuit().getLevelTaper(), 1);

    struct Value
    {
        int index;
        float inRange;
    };
    const Value values[] = {
        { ODModeler::hpfFrequency, 700.0f },   { ODModeler::lpfFactor, 1.85f }, { ODModeler::dryLevel, 1.0f },
        { ODModeler::saturation, 0.25f },      { ODModeler::knee, 0.85f },      { ODModeler::outputGain, 0.0f },
        { ODModeler::outputSaturation, 0.2f }, { ODModeler::outputKnee, 0.85f }
    };
    for (const auto& v : values)
        EXPECT_NEAR (m.getParameterValueInRange (v.index), v.inRange, 2e-6)
            << m.getParameterName (v.index).toStdString();
    EXPECT_NEAR (m.getInputClipper().positiveSaturation, 0.25, 1e-6);
    EXPECT_NEAR (m.getOutputClipper().negativeSaturation, -0.2, 1e-6);
    EXPECT_NEAR (m.getHighPassCoefficient(), 0.90931, 5e-6);
    EXPECT_NEAR (m.getDriveGain(), 10.851, 5e-4);

    // The modeller's own controls keep their defaults; the pedal's values stay unapplied.
    EXPECT_EQ (m.getParameterValue (ODModeler::drive), 0.0f);
    EXPECT_EQ (m.getParameterValue (ODModeler::tone), 0.5f);
    EXPECT_EQ (m.getParameterValue (ODModeler::level), 0.5f);
    EXPECT_EQ (pedal.getProcessingMode(), Mode::Normal);
    EXPECT_EQ (m.getProcessingMode(), Mode::Normal);
}

// The mapping's published values, as one table: each row applies a pedal control and reads the modeller.
TEST (GrimhollowODModel, ControlsMapOntoTheModeller)
{
    enum Quantity
    {
        driveGain,
        highPass,
        outputSaturation,
        saturation,
        lpfFactor,
    };
    struct Case
    {
        const char* what;
        Knobs knobs;
        Quantity quantity;
        double expected, tolerance;
    };
    const Case cases[] = {
        { "Drive 0", { 0.0f }, driveGain, 10.851, 5e-4 },
        { "Drive 0, More Gain", { 0.0f, 0.5f, 0.5f, 0.0f, 1.0f }, driveGain, 70.213, 5e-4 },
        { "Drive 1", { 1.0f }, driveGain, 117.234, 5e-4 },
        { "Drive 1, More Gain", { 1.0f, 0.5f, 0.5f, 0.0f, 0.5f }, driveGain, 176.596, 5e-4 },
        { "More Gain 0.49", { 0.0f, 0.5f, 0.5f, 0.0f, 0.49f }, driveGain, 10.851, 5e-4 },
        { "Fat 0", { 0.0f, 0.5f, 0.5f, 0.0f, 0.0f, 0.0f, 0.0f }, highPass, 0.90931, 5e-6 },
        { "Fat 0.49", { 0.0f, 0.5f, 0.5f, 0.0f, 0.0f, 0.0f, 0.49f }, highPass, 0.90931, 5e-6 },
        { "Fat 0.5", { 0.0f, 0.5f, 0.5f, 0.0f, 0.0f, 0.0f, 0.5f }, highPass, 0.97567, 5e-6 },
        { "Fat 1", { 0.0f, 0.5f, 0.5f, 0.0f, 0.0f, 0.0f, 1.0f }, highPass, 0.97567, 5e-6 },
        { "Mode 0", { 0.0f, 0.5f, 0.5f, 0.0f }, outputSaturation, 0.2, 1e-6 },
        { "Mode 0.49", { 0.0f, 0.5f, 0.5f, 0.49f }, outputSaturation, 0.2, 1e-6 },
        { "Mode 0.5", { 0.0f, 0.5f, 0.5f, 0.5f }, outputSaturation, 0.8, 1e-6 },
        { "Mode 1", { 0.0f, 0.5f, 0.5f, 1.0f }, outputSaturation, 0.8, 1e-6 },
        { "Clipping 0", { 0.0f, 0.5f, 0.5f, 0.0f, 0.0f, 0.0f }, saturation, 0.22, 1e-6 },
        { "Clipping 0", { 0.0f, 0.5f, 0.5f, 0.0f, 0.0f, 0.0f }, lpfFactor, 1.85, 1e-5 },
        { "Clipping 0.5", { 0.0f, 0.5f, 0.5f, 0.0f, 0.0f, 0.5f }, saturation, 0.45, 1e-6 },
        { "Clipping 1", { 0.0f, 0.5f, 0.5f, 0.0f, 0.0f, 1.0f }, lpfFactor, 6.0, 1e-5 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        GrimhollowODModel pedal ("Overdrive", 44100.0f);
        apply (pedal, c.knobs);
        pedal.applyPendingControls();
        const ODModeler& m = pedal.getModeler();
        double actual = 0.0;
        switch (c.quantity)
        {
        case driveGain:
            actual = m.getDriveGain();
            EXPECT_EQ (m.getInputClipper().inputGain, actual);
            break;
        case highPass:
            actual = m.getHighPassCoefficient();
            break;
        case outputSaturation:
            actual = m.getParameterValueInRange (ODModeler::outputSaturation);
            EXPECT_NEAR (-m.getOutputClipper().negativeSaturation, c.expected, 1e-6);
            break;
        case saturation:
            actual = -m.getInputClipper().negativeSaturation;
            EXPECT_NEAR (m.getInputClipper().positiveSaturation, c.expected, 1e-6);
            EXPECT_NEAR (m.getInputClipper().positiveKnee, 0.85, 1e-6);
            break;
        case lpfFactor:
            actual = m.getParameterValueInRange (ODModeler::lpfFactor);
            break;
        }
        EXPECT_NEAR (actual, c.expected, c.tolerance);
    }

    // The input clipper of "Clipping" 0 (saturation 0.22, knee 0.85).
    GrimhollowODModel pedal ("Overdrive", 44100.0f);
    apply (pedal, Knobs{});
    pedal.applyPendingControls();
    const auto& clipper = pedal.getModeler().getInputClipper();
    EXPECT_NEAR (clipper.clip (0.1), 0.1, 1e-7);
    EXPECT_NEAR (clipper.clip (1.0), 0.21871, 5e-6);
    EXPECT_NEAR (clipper.clip (-100.0), -0.21999, 5e-6);

    // "More Gain" reloads the modeller, which applies the series resistance at once; "Mode" and "Clipping" beyond
    // their two positions change nothing.
    pedal.setParameterValue (GrimhollowODModel::drive, 0.3f);
    pedal.setParameterValue (GrimhollowODModel::moreGain, 1.0f);
    pedal.applyPendingControls();
    EXPECT_EQ (pedal.getModeler().getDriveSeriesResistance(), 330000.0);
    EXPECT_DOUBLE_EQ (pedal.getModeler().getDriveGain(),
                      (double (Vantor::PotTaper::apply (3, 0.3f)) * 500000.0 + 330000.0) / 4700.0);
    const double saturationBefore = clipper.positiveSaturation;
    pedal.setParameterValue (GrimhollowODModel::mode, 1.5f);
    pedal.setParameterValue (GrimhollowODModel::clipping, 2.0f);
    pedal.setParameterValue (GrimhollowODModel::clipping, -0.6f);
    pedal.applyPendingControls();
    EXPECT_EQ (clipper.positiveSaturation, saturationBefore);
    EXPECT_NEAR (-pedal.getModeler().getOutputClipper().negativeSaturation, 0.2, 1e-6);
}

// Control changes may come from another thread while the pedal processes, so the modeller takes them only at the
// start of the next block: until then it keeps its filters and clippers. A switch set beyond its two positions leaves
// the value set before it, even one still pending.
TEST (GrimhollowODModel, ControlChangesReachTheModellerAtTheNextBlock)
{
    GrimhollowODModel pedal ("Overdrive", 44100.0f);
    apply (pedal, Knobs{});
    std::vector<double> x (64, 0.1);
    process (pedal, x);
    const ODModeler& m = pedal.getModeler();
    const double driveGainBefore = m.getDriveGain();
    const double highPassBefore = m.getHighPassCoefficient();

    pedal.setParameterValue (GrimhollowODModel::drive, 0.8f);
    pedal.setParameterValue (GrimhollowODModel::fat, 1.0f);
    pedal.setParameterValue (GrimhollowODModel::mode, 1.0f);
    pedal.setParameterValue (GrimhollowODModel::mode, 1.5f);
    EXPECT_EQ (m.getDriveGain(), driveGainBefore);
    EXPECT_EQ (m.getHighPassCoefficient(), highPassBefore);
    EXPECT_NEAR (-m.getOutputClipper().negativeSaturation, 0.2, 1e-6);

    process (pedal, x);
    EXPECT_DOUBLE_EQ (m.getDriveGain(), (double (Vantor::PotTaper::apply (3, 0.8f)) * 500000.0 + 51000.0) / 4700.0);
    EXPECT_NEAR (m.getHighPassCoefficient(), 0.97567, 5e-6);
    EXPECT_NEAR (-m.getOutputClipper().negativeSaturation, 0.8, 1e-6);
}

TEST (GrimhollowODModel, SwitchedOffItPassesTheInputExactly)
{
    const auto x = guitarLikeSignal (44100.0);
    GrimhollowODModel pedal ("Overdrive", 44100.0f);
    apply (pedal, Knobs{ 0.9f, 0.7f, 0.8f, 1.0f, 1.0f, 1.0f, 1.0f });

    pedal.setParameterValue (GrimhollowODModel::onOff, 0.49f);
    EXPECT_EQ (pedal.getProcessingMode(), Mode::Bypass);
    EXPECT_EQ (process (pedal, x), x);

    pedal.setParameterValue (GrimhollowODModel::onOff, 0.5f);
    EXPECT_EQ (pedal.getProcessingMode(), Mode::Normal);
    EXPECT_NE (process (pedal, x), x);
}

// A pedal built at another rate runs at that rate from the start: the modeller is built at 44100 Hz and takes the
// pedal's rate in the constructor (nothing else would tell it, since a later setSampleRate with the same rate calls
// no hook).
TEST (GrimhollowODModel, ABuiltInRateReachesTheModeller)
{
    GrimhollowODModel pedal ("Overdrive", 96000.0f);
    const ODModeler& m = pedal.getModeler();
    EXPECT_EQ (m.getSampleRate(), 96000.0f);
    EXPECT_EQ (m.getToneCircuit().getSampleRate(), 96000.0f);
    EXPECT_DOUBLE_EQ (m.getHighPassCoefficient(), 1.0 / (700.0 * twoPi / 96000.0 + 1.0));

    // The same pedal as one built at 44100 Hz and changed to 96000 Hz, once the controls are applied.
    GrimhollowODModel changed ("Overdrive", 44100.0f);
    changed.setSampleRate (96000.0f);
    const Knobs knobs{ 0.6f, 0.3f, 0.7f, 1.0f, 0.0f, 1.0f, 1.0f };
    apply (pedal, knobs);
    apply (changed, knobs);
    const auto x = guitarLikeSignal (96000.0);
    const auto a = process (pedal, x), b = process (changed, x);
    for (size_t i = 0; i < x.size(); ++i)
        ASSERT_NEAR (a[i], b[i], 1e-12) << i;
}

// The model against the numpy model of the same steps, per sample, over sweeps of every control.
TEST (GrimhollowODModel, AgreesWithTheNumpyModel)
{
    struct Setting
    {
        float rate;
        Knobs knobs;
    };
    std::vector<Setting> settings;
    for (float drive : { 0.0f, 0.2f, 0.5f, 0.8f, 1.0f })
        settings.push_back ({ 44100.0f, Knobs{ drive } });
    for (float tone : { 0.0f, 0.25f, 0.6f, 1.0f })
        settings.push_back ({ 44100.0f, Knobs{ 0.5f, tone } });
    for (float level : { 0.0f, 0.3f, 1.0f })
        settings.push_back ({ 44100.0f, Knobs{ 0.5f, 0.5f, level } });
    for (float clipping : { 0.5f, 1.0f })
        settings.push_back ({ 44100.0f, Knobs{ 0.7f, 0.5f, 0.5f, 0.0f, 0.0f, clipping } });
    for (float fat : { 0.5f, 1.0f })
        settings.push_back ({ 44100.0f, Knobs{ 0.7f, 0.5f, 0.5f, 0.0f, 0.0f, 0.0f, fat } });
    for (float mode : { 0.5f, 1.0f })
        settings.push_back ({ 44100.0f, Knobs{ 0.9f, 0.5f, 0.8f, mode } });
    for (float moreGain : { 0.5f, 1.0f })
        settings.push_back ({ 44100.0f, Knobs{ 0.3f, 0.5f, 0.5f, 0.0f, moreGain } });
    settings.push_back ({ 44100.0f, Knobs{ 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f } });
    settings.push_back ({ 48000.0f, Knobs{ 0.65f, 0.4f, 0.9f, 1.0f, 0.0f, 1.0f, 0.0f } });
    settings.push_back ({ 96000.0f, Knobs{ 0.35f, 0.8f, 0.6f, 0.0f, 1.0f, 0.0f, 1.0f } });

    tessivar::test::TemporaryFolder folder;
    const std::vector<double> x = guitarLikeSignal (44100.0);
    writeDoubles (folder.file ("input.f64"), x);
    {
        std::ofstream cases (folder.file ("cases.txt"));
        cases.precision (9);
        for (size_t i = 0; i < settings.size(); ++i)
        {
            const auto& s = settings[i];
            GrimhollowODModel pedal ("Overdrive", s.rate);
            apply (pedal, s.knobs);
            const std::string output = folder.file ("output" + std::to_string (i) + ".f64");
            writeDoubles (output, process (pedal, x));
            const auto& k = s.knobs;
            cases << s.rate << ' ' << k.drive << ' ' << k.tone << ' ' << k.level << ' ' << k.mode << ' ' << k.moreGain
                  << ' ' << k.clipping << ' ' << k.fat << ' ' << output << '\n';
        }
    }

    const auto result = tessivar::test::runCommand (
        tessivar::test::pythonExecutable() + " '" + std::string (TESSIVAR_TEST_DATA_DIR) +
        "/overdrive_reference.py' '" + folder.file ("input.f64") + "' '" + folder.file ("cases.txt") + "'");
    ASSERT_EQ (result.exitCode, 0) << result.output;
    std::istringstream lines (result.output);
    for (size_t i = 0; i < settings.size(); ++i)
    {
        double peakRelative = 1.0, sampleRelative = 1.0;
        ASSERT_TRUE (lines >> peakRelative >> sampleRelative) << result.output;
        EXPECT_LT (peakRelative, 1e-9) << "setting " << i;
        EXPECT_LT (sampleRelative, 1e-9) << "setting " << i;
    }
}

// A golden regression of a few settings: selected samples and the energy of the two-second signal. With
// TESSIVAR_PRINT_GOLDEN=1 in the environment the test prints the values it computed, in the form of the table
// below, for a deliberate update; it never rewrites the table itself.
TEST (GrimhollowODModel, GoldenRegression)
{
    constexpr size_t indices[] = { 300, 2000, 11025, 30000, 52000, 70000, 88199 };
    struct Golden
    {
        Knobs knobs;
        double samples[std::size (indices)];
        double energy;
    };
    // clang-format off
    const Golden golden[] = {
        { Knobs{ 0.0f, 0.5f, 0.5f, 0.0f, 0.0f, 0.0f, 0.0f }, { -0.024478514988987427, -0.04689098448880992, -0.016344820787197539, -0.012973190404934686, -0.025022482321850836, -0.050238119660387659, -0.03272917171447897 }, 125.2949722103352 },
        { Knobs{ 0.7f, 0.3f, 0.8f, 1.0f, 0.0f, 1.0f, 0.0f }, { -0.18310488433112593, -0.23106466089184619, -0.15876155888572444, -0.11778817058637062, -0.12715163546438368, -0.18671990648886874, -0.14024950433944647 }, 2050.5819351698328 },
        { Knobs{ 1.0f, 0.9f, 0.4f, 0.0f, 1.0f, 0.0f, 1.0f }, { -0.028763430691797556, -0.041386842001691973, -0.019876487919289289, -0.013727657856956427, -0.025740897945890323, -0.042760670823374536, -0.036260448571022508 }, 120.5082434327435 },
    };
    // clang-format on

    const bool print = std::getenv ("TESSIVAR_PRINT_GOLDEN") != nullptr;
    const auto x = guitarLikeSignal (44100.0);
    for (const auto& g : golden)
    {
        GrimhollowODModel pedal ("Overdrive", 44100.0f);
        apply (pedal, g.knobs);
        const auto y = process (pedal, x);
        double energy = 0.0;
        for (double v : y)
            energy += v * v;

        if (print)
        {
            const auto& k = g.knobs;
            std::string knobs;
            for (float v : { k.drive, k.tone, k.level, k.mode, k.moreGain, k.clipping, k.fat })
                knobs += (knobs.empty() ? "" : ", ") + floatLiteral (v);
            std::printf ("        { Knobs{ %s }, { ", knobs.c_str());
            for (size_t i = 0; i < std::size (indices); ++i)
                std::printf ("%s%.17g", i == 0 ? "" : ", ", y[indices[i]]);
            std::printf (" }, %.17g },\n", energy);
        }

        for (size_t i = 0; i < std::size (indices); ++i)
            EXPECT_NEAR (y[indices[i]], g.samples[i], 1e-12 * std::max (1.0, std::abs (g.samples[i])))
                << "sample " << indices[i];
        EXPECT_NEAR (energy, g.energy, 1e-11 * g.energy);
    }
}

// Processing, every control change (including the modeller's reload by "More Gain") and the memory reset allocate
// nothing. (A rate change is not part of this: the framework's rate request builds a result object.)
TEST (GrimhollowODModel, ProcessingAndControlChangesAllocateNothing)
{
    GrimhollowODModel pedal ("Overdrive", 44100.0f);
    apply (pedal, Knobs{});
    auto x = guitarLikeSignal (44100.0);
    x.resize (4096);

    tessivar::test::AllocationScope scope;
    for (int step = 0; step <= 8; ++step)
    {
        for (int index = 0; index < GrimhollowODModel::numParameters; ++index)
            pedal.setParameterValue (index, float (step) / 8.0f);
        pedal.setParameterValue (GrimhollowODModel::onOff, 1.0f);
        pedal.processMono (x.data(), x.data(), 512);
    }
    pedal.reloadProgram();
    pedal.resetMemory();
    pedal.processMono (x.data(), x.data(), int (x.size()));
    EXPECT_EQ (scope.count(), 0u);
}

// NaN input stays in the state until a memory reset; afterwards the pedal sounds as a fresh one.
TEST (GrimhollowODModel, NaNIsClearedByAMemoryReset)
{
    const Knobs knobs{ 0.8f, 0.5f, 0.5f, 1.0f };
    GrimhollowODModel pedal ("Overdrive", 44100.0f), fresh ("Overdrive", 44100.0f);
    apply (pedal, knobs);
    apply (fresh, knobs);
    auto x = guitarLikeSignal (44100.0);
    x.resize (2048);

    auto poisoned = x;
    poisoned[100] = std::nan ("");
    const auto y = process (pedal, poisoned);
    EXPECT_TRUE (std::isnan (y.back()));

    pedal.resetMemory();
    EXPECT_EQ (process (pedal, x), process (fresh, x));
}

} // namespace GrimhollowODModelTestFile
