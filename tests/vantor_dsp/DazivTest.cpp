/*
 * Tests Daziv, a cabinet convolver that takes its impulse response from a file named under the
 * metadata key IRPath0. A path is checked, loaded, normalised and installed in four channels: the
 * two of the live slot and the two of the consolidator's mirror, from which the combined kernels
 * are rendered. Files are made by sox or a Python script inside a temporary folder, so tests that
 * need sox are skipped where it is absent. Kernels are read back through the convolvers' write
 * access, which shows the latest one before any audio has run. The usual order is block size,
 * reloadProgram for the defaults, the path, the parameters and last the consolidation switch.
 */
#include "vantor_dsp/cabinet/Daziv.h"
#include "vantor_core/files/File.h"

#include "AllocationCounter.h"
#include "ReferenceFiles.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace DazivTestFile
{

using tessivar::test::largestDifference;
using tessivar::test::peakOf;
using Vantor::Daziv;
using Vantor::FFTConvolver;
using Vantor::IRCabinetProcessor;

namespace
{
using tessivar::test::TemporaryFolder;

// Protects spaces and other special characters from the shell. The text must hold no single quote
// itself, as that would end the quoting.
std::string quoted (const std::string& text)
{
    return "'" + text + "'";
}

// Interleaved samples written as a file by sox, in the format the options give.
void writeWithSox (const TemporaryFolder& folder, const std::string& path, int rate, int channels,
                   const std::vector<float>& interleaved, const std::string& options)
{
    // The raw file has no header, so the rate and channel count have to be given on the command
    // line. It has one fixed name, and the next call with the same folder replaces it.
    const std::string raw = folder.file ("raw.f32");
    tessivar::test::writeFloats (raw, interleaved);
    const auto result =
        tessivar::test::runCommand ("sox -t f32 -r " + std::to_string (rate) + " -c " + std::to_string (channels) +
                                    " " + quoted (raw) + " " + options + " " + quoted (path) + " 2>&1");
    // ASSERT_EQ leaves just this helper; the calling test goes on and meets the missing file
    // itself. The redirected error output gives the message its reason.
    ASSERT_EQ (result.exitCode, 0) << result.output;
}

// For contents that the script makes by kind, such as zeros, NaN samples, plain text or an unusual
// rate.
void writeFixture (const std::string& kind, const std::string& path)
{
    ASSERT_TRUE (tessivar::test::runReferenceScript ("wav_fixture.py", { kind, path }));
}

// sox's decoding of a file's first channel.
std::vector<float> firstChannelBySox (const std::string& path, int channels)
{
    // The -D option turns dithering off, so the decoded samples carry no added noise and can be
    // compared closely. Sox writes them to standard output as raw floats.
    const auto result = tessivar::test::runCommand ("sox -D " + quoted (path) + " -t f32 -");
    EXPECT_EQ (result.exitCode, 0);
    std::vector<float> all (result.output.size() / sizeof (float));
    std::memcpy (all.data(), result.output.data(), all.size() * sizeof (float));
    std::vector<float> first;
    // Channels are interleaved, so stepping by their number from index 0 picks the first one.
    for (std::size_t i = 0; i < all.size(); i += static_cast<std::size_t> (channels))
        first.push_back (all[i]);
    return first;
}

// A decaying oscillation whose most positive sample comes first, or, inverted, its most negative.
std::vector<float> response (int frames, bool negativeFirst, double period = 23.0)
{
    // The cosine starts at its peak and the decay shrinks what follows, so sample 0 is the largest
    // in magnitude and its sign decides which extreme comes first. With a period of 23 the
    // opposite extreme lies about 11 samples later at roughly 0.75.
    std::vector<float> x (static_cast<std::size_t> (frames));
    for (int i = 0; i < frames; ++i)
        x[static_cast<std::size_t> (i)] = static_cast<float> (
            (negativeFirst ? -0.8 : 0.8) * std::cos (2.0 * std::numbers::pi * i / period) * std::exp (-i / 200.0));
    return x;
}

double sumOfMagnitudes (const std::vector<float>& x)
{
    // Adds in double so that thousands of small float terms lose little precision.
    double sum = 0;
    for (float v : x)
        sum += std::abs (v);
    return sum;
}

// Returns a copy, so the result stays valid after the writer it was read through is gone.
std::vector<float> kernelOf (const FFTConvolver& convolver)
{
    return std::vector<float> (convolver.getKernel(), convolver.getKernel() + convolver.getKernelLength());
}

// What each of the four channels will use from its next block on.
std::vector<std::vector<float>> latestKernels (Daziv& daziv)
{
    std::vector<std::vector<float>> kernels;
    for (auto* chain : { &daziv.getSlot(), &daziv.getConsolidator().getMirror() })
        chain->forBothChannels (
            [&kernels] (IRCabinetProcessor& channel)
            {
                // The writer lives until the end of this call and the kernel is copied while it is
                // held. The entries follow the order live slot, then mirror, with the slot's first
                // channel at index 0.
                auto writer = channel.getConvolvers().write();
                kernels.push_back (kernelOf (writer.getLatest()));
            });
    return kernels;
}

bool isDirac (const std::vector<float>& kernel)
{
    // Vector equality covers length and values, so a longer kernel that merely starts like the
    // dirac does not count.
    return kernel == std::vector<float> (FFTConvolver::dirac, FFTConvolver::dirac + FFTConvolver::neutralLength);
}

// Takes the signal by value and works in place on that copy, so one input can serve several runs.
// The last block may be shorter: 5000 samples in blocks of 700 end with one of 100.
std::vector<float> processMono (Daziv& daziv, std::vector<float> signal, int block)
{
    for (std::size_t position = 0; position < signal.size(); position += static_cast<std::size_t> (block))
    {
        const int n = std::min (block, static_cast<int> (signal.size() - position));
        daziv.processMono (signal.data() + position, signal.data() + position, n);
    }
    return signal;
}

std::string fullPathOf (const std::string& path)
{
    // The messages carry the full path as File reports it, so the expected text has to go through
    // the same conversion.
    return Vantor::File (Vantor::String (path.c_str())).getFullPath().toStdString();
}

bool hasSox()
{
    return tessivar::test::hasProgram ("sox");
}
} // namespace

//==================================================================================================
TEST (Daziv, SlotIds)
{
    struct Case
    {
        const char* key;
        int slot;
    };
    // The prefix is case-sensitive and must stand at the start of the key. What follows has to be
    // a number as a whole, which is cut to an integer: 2.5 names slot 2, while 1x, a trailing
    // space or no digits at all give -1.
    const Case cases[] = {
        { "IRPath0", 0 },   { "IRPath2.5", 2 }, { "IRPath", -1 },  { "IRPathA", -1 },  { "IRPath1x", -1 },
        { "IRPath0 ", -1 }, { "Delay", -1 },    { "irpath0", -1 }, { "XIRPath0", -1 }, { "IRPath12", 12 },
    };
    for (const Case& c : cases)
        EXPECT_EQ (Daziv::Metadata::getSlotId (Vantor::String (c.key)), c.slot) << c.key;
    EXPECT_EQ (Daziv::Metadata::getSlotId (Vantor::String()), -1);
    EXPECT_EQ (Daziv::Metadata::getKey (0).toStdString(), "IRPath0");
}

TEST (Daziv, RegistersItsParametersAndPathEntry)
{
    struct Expected
    {
        const char* name;
        float defaultValue, minimum, maximum;
        Vantor::ScaleType scale;
        float curveFactor;
    };
    // Rows stand in parameter index order. Defaults are positions from 0 to 1 within the range,
    // not values in its unit: 0.5 on -18 to 18 dB means 0 dB, and 1.0 for the low-pass means 22000
    // Hz.
    const Expected table[] = {
        { "Status0", 1.0f, 0.0f, 1.0f, Vantor::linearScale, 0.0f },
        { "Input Level0", 0.5f, -18.0f, 18.0f, Vantor::linearScale, 0.0f },
        { "Resonance0", 0.0f, 0.0f, 100.0f, Vantor::linearScale, 0.0f },
        { "HPF Frequency0", 0.0f, 10.0f, 400.0f, Vantor::linearScale, 0.0f },
        { "LPF Frequency0", 1.0f, 6000.0f, 22000.0f, Vantor::linearScale, 0.0f },
        { "Delay0", 0.0f, 0.0f, 20.0f, Vantor::bentScale, 9.0f },
        { "Panning0", 0.0f, -100.0f, 100.0f, Vantor::linearScale, 0.0f },
        { "Output Level0", 0.5f, 0.0f, 1.0f, Vantor::linearScale, 0.0f },
        { "Phase0", 0.0f, 0.0f, 1.0f, Vantor::linearScale, 0.0f },
        { "Solo0", 0.0f, 0.0f, 1.0f, Vantor::linearScale, 0.0f },
        { "Consolidate", 0.0f, 0.0f, 1.0f, Vantor::linearScale, 0.0f },
    };
    Daziv daziv ("Convolver1L", 44100.0f);
    // Has to hold before the loop, which reads by index up to 10.
    ASSERT_EQ (daziv.getNumParameters(), 11);
    for (int i = 0; i < 11; ++i)
    {
        const Expected& e = table[i];
        EXPECT_EQ (daziv.getParameterName (i).toStdString(), e.name) << i;
        EXPECT_EQ (daziv.getParameterDefaultValue (i), e.defaultValue) << i;
        const auto& range = daziv.getParameterRange (i);
        EXPECT_EQ (range.minimum, e.minimum) << i;
        EXPECT_EQ (range.maximum, e.maximum) << i;
        EXPECT_EQ (range.scaleType, e.scale) << i;
        EXPECT_EQ (range.curveFactor, e.curveFactor) << i;
    }
    const auto& path = daziv.getMetadataValue ("IRPath0");
    // The entry exists as an empty string from the start, not as a null value.
    ASSERT_TRUE (path.isString());
    EXPECT_TRUE (path.stringValue().isEmpty());
    EXPECT_EQ (daziv.getName().toStdString(), "Convolver1L");
    EXPECT_EQ (daziv.getNumInputChannels(), 2);
    EXPECT_EQ (daziv.getNumOutputChannels(), 2);

    // Built without applying the defaults: the chains are as built (level 1, not the default 0.5).
    EXPECT_EQ (daziv.getSlot().getChannel1().getLevel(), 1.0f);
    EXPECT_TRUE (daziv.getSlotStatus());
    EXPECT_FALSE (daziv.getSlotSolo());
    EXPECT_FALSE (daziv.isConsolidated());
    EXPECT_EQ (daziv.getSlot().getProcessingMode(), Vantor::AudioProcessor::ProcessingMode::Normal);
}

//==================================================================================================
// Every kind of file the user may pick: the check's text, and what loading it installs.
TEST (Daziv, FilesAreCheckedAndLoaded)
{
    // Most of the files below are written by sox, so the whole test depends on it.
    if (!hasSox())
        GTEST_SKIP() << "sox is not installed";

    TemporaryFolder folder;
    struct Case
    {
        const char* name;
        // Creates the file at the path it receives, or leaves it out for the missing case.
        std::function<void (const std::string&)> make;
        const char* message; // after "File: <full path>", or "OK"
        int kernelLength;    // of the loaded kernel at 44100 Hz before trimming; 0: dirac
        bool negativeFirst = false;
    };
    // Builds a maker for one format. The returned function holds a reference to the folder, which
    // is declared earlier and so outlives the cases. The remaining settings are copied.
    const auto sox = [&folder] (int rate, int channels, int frames, const char* options, bool negativeFirst = false)
    {
        return [&folder, rate, channels, frames, options, negativeFirst] (const std::string& path)
        {
            const auto first = response (frames, negativeFirst);
            // The second channel has the opposite sign and another period, so a loader that took
            // it, or mixed both, would fail the comparisons below.
            const auto second = response (frames, !negativeFirst, 7.0);
            std::vector<float> interleaved;
            for (int i = 0; i < frames; ++i)
                for (int c = 0; c < channels; ++c)
                    interleaved.push_back (c == 0 ? first[static_cast<std::size_t> (i)]
                                                  : second[static_cast<std::size_t> (i)]);
            writeWithSox (folder, path, rate, channels, interleaved, options);
        };
    };
    const auto fixture = [] (const char* kind)
    { return [kind] (const std::string& path) { writeFixture (kind, path); }; };

    // Lengths are given at 44100 Hz: 1000 frames at 48000 Hz become 918.75, cut to 918 plus one
    // tap, while 30000 frames are limited to 20000. All-zero and NaN files pass the check but load
    // no kernel, so the dirac is installed. For the named pipe the check has to refuse without
    // waiting, since opening a pipe that nobody writes to normally blocks.
    const Case cases[] = {
        { "mono48k.wav", sox (48000, 1, 1000, "-e floating-point -b 32"), "OK", 919 },
        { "stereo44k.wav", sox (44100, 2, 1500, "-b 24", true), "OK", 1500, true },
        { "pcm16.aiff", sox (44100, 1, 800, "-b 16"), "OK", 800 },
        { "long.wav", sox (44100, 1, 30000, "-e floating-point -b 32"), "OK", 20000 },
        { "empty.wav", fixture ("empty"), " is empty", 0 },
        { "zeros.wav", fixture ("zeros"), "OK", 0 },
        { "nan.wav", fixture ("nan"), "OK", 0 },
        { "rate4000.wav", fixture ("rate4000"), " is not a valid audio format", 0 },
        { "rate1.wav", fixture ("rate1"), " is not a valid audio format", 0 },
        { "text.wav", fixture ("text"), " is not a valid audio format", 0 },
        { "folder.wav", [] (const std::string& path) { std::filesystem::create_directory (path); },
          " is not a valid audio format", 0 },
        { "missing.wav", [] (const std::string&) {}, " does not exist", 0 },
        { "fifo.wav", [] (const std::string& path) { ASSERT_EQ (::mkfifo (path.c_str(), 0600), 0); },
          " is not a valid audio format", 0 },
        { "truncated.wav",
          [&folder] (const std::string& path)
          {
              // The full file is written first and copied, then the copy loses 2000 bytes. That is
              // half of its 4000 bytes of samples, so the header still announces 1000 frames.
              const std::string whole = folder.file ("whole.wav");
              writeWithSox (folder, whole, 44100, 1, response (1000, false), "-e floating-point -b 32");
              std::filesystem::copy_file (whole, path);
              std::filesystem::resize_file (path, std::filesystem::file_size (whole) - 2000);
          },
          "OK", 0 }, // the check reads the header alone; the load fails: dirac
    };

    for (const Case& c : cases)
    {
        SCOPED_TRACE (c.name);
        const std::string path = folder.file (c.name);
        c.make (path);

        // A new convolver for each case starts with the dirac everywhere, which is what a refused
        // file must leave behind.
        Daziv daziv ("Convolver", 44100.0f);
        daziv.setBlockSize (128);
        const auto result = daziv.setMetadataValue ("IRPath0", Vantor::Variant (Vantor::String (path.c_str())));
        // A refusal names the full path between "File: " and the reason; success is the bare "OK".
        const std::string expectedText =
            std::string (c.message) == "OK" ? "OK" : "File: " + fullPathOf (path) + c.message;
        EXPECT_EQ (result.getMessage().toStdString(), expectedText);
        EXPECT_EQ (result.isOk(), expectedText == "OK");

        // Loading directly gives the kernel before trimming, to be compared with what the channels
        // received.
        const auto loaded = Daziv::loadKernel (Vantor::String (path.c_str()), 44100.0f);
        EXPECT_EQ (static_cast<int> (loaded.size()), c.kernelLength);
        const auto kernels = latestKernels (daziv);
        if (!result.isOk())
        {
            // Refused: nothing stored, the chains keep what they had.
            EXPECT_TRUE (daziv.getMetadataValue ("IRPath0").stringValue().isEmpty());
            for (const auto& kernel : kernels)
                EXPECT_TRUE (isDirac (kernel));
            continue;
        }
        EXPECT_EQ (daziv.getMetadataValue ("IRPath0").stringValue().toStdString(), path);
        // All four channels must hold the same kernel, so the checks below can use the first one
        // alone.
        for (const auto& kernel : kernels)
            EXPECT_EQ (kernel, kernels[0]);
        // The path is accepted and stored even though no kernel came of it, so the slot passes its
        // signal through the dirac.
        if (c.kernelLength == 0)
        {
            EXPECT_TRUE (isDirac (kernels[0]));
            continue;
        }

        // Magnitudes summing to 4, the earlier extreme positive (the file inverted when its most
        // negative sample came first), taken from the first channel.
        EXPECT_NEAR (sumOfMagnitudes (loaded), 4.0, 1e-5);
        // Positions decide here, not sizes: after any inversion the most positive tap has to come
        // before the most negative one.
        const auto largest = std::max_element (loaded.begin(), loaded.end()) - loaded.begin();
        const auto smallest = std::min_element (loaded.begin(), loaded.end()) - loaded.begin();
        EXPECT_LT (largest, smallest);
        // Trimming may only cut the end, so the installed kernel has to be an exact beginning of
        // the loaded one.
        EXPECT_EQ (kernels[0], std::vector<float> (loaded.begin(), loaded.begin() + kernels[0].size()));
        // The resampled file has no sample-by-sample counterpart in sox's decoding, so it is done
        // here.
        if (c.kernelLength == 919)
            continue;
        // The name is compared as a std::string because == on two char pointers would compare
        // addresses.
        const auto first = firstChannelBySox (path, c.name == std::string ("stereo44k.wav") ? 2 : 1);
        const double sign = c.negativeFirst ? -1.0 : 1.0;
        // The sum covers the samples that are loaded, after the cut at 20000, as the normalisation
        // is expected to do.
        const double sum = sumOfMagnitudes (std::vector<float> (first.begin(), first.begin() + c.kernelLength));
        // A step of 37 shares no factor with the period of 23, so the checked samples fall on
        // different phases of the oscillation.
        for (int i = 0; i < c.kernelLength; i += 37)
            EXPECT_NEAR (loaded[static_cast<std::size_t> (i)], sign * 4.0 * first[static_cast<std::size_t> (i)] / sum,
                         1e-6)
                << i;
    }
}

// The empty path and a null value install the dirac on all four channels; keys of other kinds and
// values that are not paths are refused.
TEST (Daziv, EmptyPathsAndForeignKeys)
{
    Daziv daziv ("Convolver", 44100.0f);
    // A constant kernel that is clearly not the dirac makes the replacement visible in the slot's
    // first channel.
    std::vector<float> kernel (300, 0.01f);
    daziv.getSlot().getChannel1().setKernel (kernel.data(), 300);

    const auto empty = daziv.setMetadataValue ("IRPath0", Vantor::Variant (Vantor::String ("")));
    EXPECT_TRUE (empty.isOk());
    EXPECT_EQ (empty.getMessage().toStdString(), "OK");
    for (const auto& k : latestKernels (daziv))
        EXPECT_TRUE (isDirac (k));

    // These calls ask for permission only. A null value is allowed like an empty path, while an
    // unknown key is refused by name and the number 5 for its type.
    EXPECT_TRUE (daziv.isMetadataValueChangeAllowed ("IRPath0", Vantor::Variant()).isOk());
    const auto foreign = daziv.isMetadataValueChangeAllowed ("Delay", Vantor::Variant (Vantor::String ("x")));
    EXPECT_FALSE (foreign.isOk());
    EXPECT_EQ (foreign.getMessage().toStdString(), "Unknown Metadata key: Delay");
    EXPECT_FALSE (daziv.isMetadataValueChangeAllowed ("IRPath0", Vantor::Variant (5)).isOk());

    // Keys naming no slot of this convolver load nothing.
    daziv.getSlot().getChannel1().setKernel (kernel.data(), 300);
    // An empty path would install the dirac if either key were taken for slot 0, so a kernel still
    // 300 taps long shows that both were ignored.
    daziv.onMetadataValueChange ("IRPath1", Vantor::Variant (Vantor::String ("")));
    daziv.onMetadataValueChange ("IRPathX", Vantor::Variant (Vantor::String ("")));
    EXPECT_EQ (latestKernels (daziv)[0].size(), 300u);
}

//==================================================================================================
// The parameter table: each value reaches both live and both mirror channels.
TEST (Daziv, ParametersReachAllFourChannels)
{
    Daziv daziv ("Convolver", 44100.0f);
    // Applies the registered defaults. Before this call the channels have the settings they were
    // built with, such as level 1.
    daziv.reloadProgram();

    // Collects pointers to the live and mirror channels, so that one check can be run on all four.
    auto channels = [&daziv]
    {
        std::vector<IRCabinetProcessor*> all;
        for (auto* chain : { &daziv.getSlot(), &daziv.getConsolidator().getMirror() })
            chain->forBothChannels ([&all] (IRCabinetProcessor& channel) { all.push_back (&channel); });
        return all;
    };
    auto forAll = [&channels] (const std::function<void (IRCabinetProcessor&)>& check)
    {
        for (auto* channel : channels())
            check (*channel);
    };

    // Defaults after the replay.
    forAll (
        [] (IRCabinetProcessor& c)
        {
            // The default 0.5 lies in the middle of -18 to 18 dB, so the gain is 1.
            EXPECT_FLOAT_EQ (c.getInputGain(), 1.0f);
            EXPECT_EQ (c.getResonanceAmount(), 0.0f);
            EXPECT_EQ (c.getHighPassSetting().wet, 0.0f);
            EXPECT_EQ (c.getLowPassSetting().wet, 0.0f);
            EXPECT_EQ (c.getLevel(), 0.5f);
            // A delay of 0 is turned off through the mix, not by a line of length 0.
            EXPECT_EQ (c.getDelay().getCurrentCopy().getMix(), 0.0f);
        });
    EXPECT_EQ (daziv.getSlot().getPan(), 0.0f);

    daziv.setParameterValue (Daziv::inputLevel, 0.75f); // +9 dB
    daziv.setParameterValue (Daziv::resonance, 0.3f);
    daziv.setParameterValue (Daziv::hpfFrequency, 0.5f);  // 205 Hz
    daziv.setParameterValue (Daziv::lpfFrequency, 0.25f); // 10000 Hz
    daziv.setParameterValue (Daziv::delay, 0.5f);         // 20 * 0.5 / (9 - 8 * 0.5) = 2 ms
    daziv.setParameterValue (Daziv::panning, 0.25f);
    daziv.setParameterValue (Daziv::outputLevel, 0.8f);
    forAll (
        [] (IRCabinetProcessor& c)
        {
            EXPECT_FLOAT_EQ (c.getInputGain(), std::pow (10.0f, 9.0f / 20.0f));
            EXPECT_EQ (c.getResonanceAmount(), 0.3f);
            EXPECT_FLOAT_EQ (c.getHighPassSetting().frequency, 205.0f);
            EXPECT_EQ (c.getHighPassSetting().wet, 1.0f);
            EXPECT_FLOAT_EQ (c.getLowPassSetting().frequency, 10000.0f);
            EXPECT_EQ (c.getLowPassSetting().wet, 1.0f);
            EXPECT_EQ (c.getLevel(), 0.8f);
            EXPECT_EQ (c.getDelay().getCurrentCopy().getMix(), 1.0f);
        });
    // Pan keeps the parameter's position as it is and is not converted to the -100 to 100 range.
    EXPECT_EQ (daziv.getSlot().getPan(), 0.25f);
    EXPECT_EQ (daziv.getConsolidator().getMirror().getPan(), 0.25f);
    // The mirror applies the delay at once (no crossfade), the live chain at its next block.
    const int twoMilliseconds = static_cast<int> (std::ceil (2.0 * 44100.0 / 1000.0));
    EXPECT_EQ (daziv.getConsolidator().getMirror().getChannel2().getDelay().getCurrentCopy().getDelay(),
               twoMilliseconds);
    std::vector<float> left (64, 0.0f), right (64, 0.0f);
    daziv.setBlockSize (64);
    // One silent block is enough for the live chain to pick up the new delay. It appears in the
    // spare copy, the one being faded to, while the mirror already has it in its current copy.
    daziv.processStereo (left.data(), right.data(), left.data(), right.data(), 64);
    EXPECT_EQ (daziv.getSlot().getChannel2().getDelay().getSpareCopy().getDelay(), twoMilliseconds);

    // The filters switch off at their ends.
    daziv.setParameterValue (Daziv::hpfFrequency, 0.0f);
    daziv.setParameterValue (Daziv::lpfFrequency, 1.0f);
    forAll (
        [] (IRCabinetProcessor& c)
        {
            EXPECT_EQ (c.getHighPassSetting().wet, 0.0f);
            EXPECT_FLOAT_EQ (c.getHighPassSetting().frequency, 10.0f);
            EXPECT_EQ (c.getLowPassSetting().wet, 0.0f);
            EXPECT_FLOAT_EQ (c.getLowPassSetting().frequency, 22000.0f);
        });

    // "Phase" twice to 1 flips the sign once; the level set afterwards keeps the polarity.
    daziv.setParameterValue (Daziv::phase, 1.0f);
    daziv.setParameterValue (Daziv::phase, 1.0f);
    forAll (
        [] (IRCabinetProcessor& c)
        {
            EXPECT_TRUE (c.isPolarityInverted());
            EXPECT_FLOAT_EQ (c.getInputGain(), -std::pow (10.0f, 9.0f / 20.0f));
        });
    // 0 dB gives a gain of 1, and the inversion that is still on makes it -1. A level change
    // therefore has to apply the sign again.
    daziv.setParameterValue (Daziv::inputLevel, 0.5f);
    forAll ([] (IRCabinetProcessor& c) { EXPECT_FLOAT_EQ (c.getInputGain(), -1.0f); });
    daziv.setParameterValue (Daziv::phase, 0.0f);
    forAll ([] (IRCabinetProcessor& c) { EXPECT_FLOAT_EQ (c.getInputGain(), 1.0f); });

    // Indices beyond the table change nothing.
    daziv.onParameterValueChange (11, 1.0f);
    daziv.onParameterValueChange (-1, 1.0f);
}

// Status off and solo off mute the slot (mode 12, not bypass); solo plays it whatever its status.
TEST (Daziv, StatusAndSoloSelectTheMode)
{
    using Mode = Vantor::AudioProcessor::ProcessingMode;
    struct Case
    {
        float status, solo;
        Mode::Value mode;
    };
    // Of the four combinations, just status 0 with solo 0 mutes.
    for (const Case& c : { Case{ 1, 0, Mode::Normal }, Case{ 0, 0, Mode::Mute }, Case{ 0, 1, Mode::Normal },
                           Case{ 1, 1, Mode::Normal } })
    {
        SCOPED_TRACE (testing::Message() << "status " << c.status << " solo " << c.solo);
        Daziv daziv ("Convolver", 44100.0f);
        daziv.setBlockSize (64);
        daziv.reloadProgram();
        daziv.setParameterValue (Daziv::status, c.status);
        daziv.setParameterValue (Daziv::solo, c.solo);
        EXPECT_EQ (daziv.getSlot().getProcessingMode(), c.mode);
        // The mirror has to follow the mode too, because the consolidated kernels are rendered
        // from it.
        EXPECT_EQ (daziv.getConsolidator().getMirror().getProcessingMode(), c.mode);

        const auto input = tessivar::test::noise (256, 20);
        const auto output = processMono (daziv, input, 64);
        // Checks both directions: a muted slot must give exact zeros, and a playing one must give
        // something.
        EXPECT_EQ (peakOf (output) == 0.0, c.mode == Mode::Mute);
    }
}

//==================================================================================================
// With the defaults replayed (filters off, resonance 0, no delay, 0 dB in, level 0.5) a file at the
// processor's rate gives 0.5 x numpy's convolution with the kernel normalised in numpy.
TEST (Daziv, OutputEqualsNumpyConvolution)
{
    if (!hasSox())
        GTEST_SKIP() << "sox is not installed";
    TemporaryFolder folder;
    const std::string path = folder.file ("cabinet.wav");
    // Starting with the negative extreme makes the inversion of the kernel part of the comparison.
    writeWithSox (folder, path, 44100, 1, response (2500, true), "-e floating-point -b 32");
    const auto input = tessivar::test::noise (5000, 21);
    tessivar::test::writeFloats (folder.file ("input.f32"), input);
    // The last argument is the output level the script applies, equal to the default of the
    // parameter.
    ASSERT_TRUE (tessivar::test::runReferenceScript (
        "cabinet_reference.py", { "user-ir", path, folder.file ("input.f32"), folder.file ("out.f64"), "0.5" }));
    const auto reference = tessivar::test::readDoubles (folder.file ("out.f64"));
    // The script's doubles are rounded to float, the precision of the processor's output.
    const std::vector<float> expected (reference.begin(), reference.end());

    // The result must not depend on how the signal is cut. 700 is no power of two and does not
    // divide 5000, so a short last block is covered as well.
    for (int block : { 64, 256, 700 })
    {
        SCOPED_TRACE (block);
        Daziv daziv ("Convolver", 44100.0f);
        daziv.setBlockSize (block);
        // Without the defaults the level would stay at 1 and the output would be twice the
        // reference.
        daziv.reloadProgram();
        ASSERT_TRUE (daziv.setMetadataValue ("IRPath0", Vantor::Variant (Vantor::String (path.c_str()))).isOk());
        const auto output = processMono (daziv, input, block);
        EXPECT_LE (largestDifference (output, expected), 1e-5);
    }
}

// A rate change reloads the file for the new rate (int (r frames) + 1 taps); a file that is gone by
// then leaves the kernel as it was.
TEST (Daziv, RateChangeReloadsTheFile)
{
    if (!hasSox())
        GTEST_SKIP() << "sox is not installed";
    TemporaryFolder folder;
    const std::string path = folder.file ("cabinet.wav");
    // The samples stay between 0.2 and 0.8, so there is no quiet tail to trim and all 1000 taps
    // are kept. This lets the kernel sizes be checked exactly.
    std::vector<float> samples (1000);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = 0.5f + 0.3f * static_cast<float> (std::sin (0.05 * static_cast<double> (i)));
    writeWithSox (folder, path, 44100, 1, samples, "-e floating-point -b 32");

    Daziv daziv ("Convolver", 44100.0f);
    daziv.setBlockSize (128);
    ASSERT_TRUE (daziv.setMetadataValue ("IRPath0", Vantor::Variant (Vantor::String (path.c_str()))).isOk());
    EXPECT_EQ (latestKernels (daziv)[0].size(), 1000u);

    // The new rate alone must trigger the reload; the path is not set again.
    daziv.setSampleRate (48000.0f);
    const auto reloaded = latestKernels (daziv);
    const auto resampled = Daziv::loadKernel (Vantor::String (path.c_str()), 48000.0f);
    // 48000 / 44100 x 1000 is 1088.4, cut to 1088, plus one.
    EXPECT_EQ (resampled.size(), static_cast<std::size_t> (48000.0f / 44100.0f * 1000.0f) + 1); // 1089
    // The resampler gives 1088 samples and pads the last tap with 0, which the trim drops.
    EXPECT_EQ (reloaded[0], std::vector<float> (resampled.begin(), resampled.begin() + 1088));
    for (const auto& kernel : reloaded)
        EXPECT_EQ (kernel, reloaded[0]);

    // With the file gone the old taps stay, still made for 48000 Hz, while the chains themselves
    // move on to 96000 Hz. Keeping them avoids falling back to the dirac in the middle of use.
    std::filesystem::remove (path);
    daziv.setSampleRate (96000.0f);
    EXPECT_EQ (latestKernels (daziv)[0], reloaded[0]);
    EXPECT_EQ (daziv.getSlot().getChannel1().getSampleRate(), 96000.0f);
    EXPECT_EQ (daziv.getConsolidator().getMirror().getChannel2().getSampleRate(), 96000.0f);
}

// A convolver built at another rate than 44100 Hz runs its chains at that rate.
TEST (Daziv, ChainsRunAtTheProcessorsRate)
{
    // The rate differs from 44100 Hz on purpose, so a chain left at that rate would show.
    Daziv daziv ("Convolver", 48000.0f);
    EXPECT_EQ (daziv.getSlot().getSampleRate(), 48000.0f);
    EXPECT_EQ (daziv.getSlot().getChannel1().getSampleRate(), 48000.0f);
    EXPECT_EQ (daziv.getConsolidator().getMirror().getChannel1().getSampleRate(), 48000.0f);
}

//==================================================================================================
// Consolidation: with the slot muted the kernels are the 64 zeros (silence, as in Full processing);
// with it playing, the consolidated output equals the Full output in mono and in stereo; switching
// on again while on renders nothing anew.
TEST (Daziv, ConsolidatedProcessingEqualsFullProcessing)
{
    if (!hasSox())
        GTEST_SKIP() << "sox is not installed";
    TemporaryFolder folder;
    const std::string path = folder.file ("cabinet.wav");
    // The file's rate differs from the convolver's 44100 Hz, so the kernel that gets consolidated
    // has been resampled.
    writeWithSox (folder, path, 48000, 1, response (1200, false), "-e floating-point -b 32");

    // Switches on each stage, so that one left out of the rendered kernels would show. The
    // settings amount to 3.6 dB in, a high-pass at 88 Hz, a low-pass at 12400 Hz and a delay of 6
    // / 6.6 = 0.91 ms, which is 41 samples. Consolidation is left to the caller, as it has to come
    // after these.
    auto configure = [&path] (Daziv& daziv)
    {
        daziv.setBlockSize (128);
        daziv.reloadProgram();
        ASSERT_TRUE (daziv.setMetadataValue ("IRPath0", Vantor::Variant (Vantor::String (path.c_str()))).isOk());
        daziv.setParameterValue (Daziv::inputLevel, 0.6f);
        daziv.setParameterValue (Daziv::resonance, 0.5f);
        daziv.setParameterValue (Daziv::hpfFrequency, 0.2f);
        daziv.setParameterValue (Daziv::lpfFrequency, 0.4f);
        daziv.setParameterValue (Daziv::delay, 0.3f);
        daziv.setParameterValue (Daziv::panning, 0.3f);
        daziv.setParameterValue (Daziv::outputLevel, 0.7f);
    };

    const auto input = tessivar::test::noise (6000, 22);

    Daziv muted ("Convolver", 44100.0f);
    configure (muted);
    muted.setParameterValue (Daziv::status, 0.0f);
    // Switching on renders the kernels from the mirror as it stands, so the status has to be set
    // first.
    muted.setParameterValue (Daziv::consolidateParameter, 1.0f);
    EXPECT_TRUE (muted.isConsolidated());
    for (int k = 0; k < Daziv::Consolidator::numKernels; ++k)
    {
        // Write access gives the latest kernel without any audio block having run.
        auto writer = muted.getConsolidator().getKernel (k).write();
        EXPECT_EQ (kernelOf (writer.getLatest()), std::vector<float> (64, 0.0f));
        // The silent kernels use their own block size of 64, not the 128 announced to the
        // convolver.
        EXPECT_EQ (writer.getLatest().getBlockSize(), 64);
    }
    EXPECT_EQ (peakOf (processMono (muted, input, 128)), 0.0);

    // The live chains fade their delay in from the lines' initial 10 ms; the mirror applies it at
    // once. Silence first, so the fade is over when the signal comes.
    auto settle = [] (Daziv& daziv)
    {
        // 2048 samples are about 46 ms, well beyond the initial 10 ms of the lines.
        std::vector<float> silence (2048, 0.0f), other (2048, 0.0f);
        daziv.processStereo (silence.data(), other.data(), silence.data(), other.data(), 2048);
    };

    // Mono: Full against Consolidated.
    Daziv full ("Convolver", 44100.0f);
    configure (full);
    settle (full);
    Daziv consolidated ("Convolver", 44100.0f);
    configure (consolidated);
    // Comes last so that the kernels include all the settings made in configure.
    consolidated.setParameterValue (Daziv::consolidateParameter, 1.0f);
    ASSERT_TRUE (consolidated.isConsolidated());
    {
        auto writer = consolidated.getConsolidator().getKernel (0).write();
        EXPECT_EQ (writer.getLatest().getBlockSize(), 128);
        // The rendered response is cut where it has died away, so the kernel ends up shorter than
        // the render itself.
        EXPECT_LT (writer.getLatest().getKernelLength(), Daziv::Consolidator::renderLength);
    }
    const auto fullMono = processMono (full, input, 128);
    const auto consolidatedMono = processMono (consolidated, input, 128);
    // Two silent outputs would agree as well, so the reference must have a real level first.
    EXPECT_GT (peakOf (fullMono), 0.01);
    // The tolerance is relative to the peak, as the two paths filter and convolve in a different
    // order and round differently.
    EXPECT_LE (largestDifference (consolidatedMono, fullMono), 1e-4 * peakOf (fullMono));

    // Stereo (channel 1 left to left, channel 2 right to right, pan gains).
    const auto right = tessivar::test::noise (6000, 23);
    // Works in place on copies of the two inputs, so both convolvers get the same signal. The last
    // of the blocks has 112 samples, as 6000 is 46 x 128 + 112.
    auto runStereo = [&input, &right] (Daziv& daziv)
    {
        std::vector<float> l = input, r = right;
        for (std::size_t p = 0; p < l.size(); p += 128)
            daziv.processStereo (l.data() + p, r.data() + p, l.data() + p, r.data() + p,
                                 static_cast<int> (std::min<std::size_t> (128, l.size() - p)));
        return std::make_pair (l, r);
    };
    Daziv fullStereo ("Convolver", 44100.0f);
    configure (fullStereo);
    // Only the Full convolver needs settling; the consolidated one takes the delay from the
    // mirror, which has no fade.
    settle (fullStereo);
    const auto [fullLeft, fullRight] = runStereo (fullStereo);
    Daziv consolidatedStereo ("Convolver", 44100.0f);
    configure (consolidatedStereo);
    consolidatedStereo.setParameterValue (Daziv::consolidateParameter, 1.0f);
    // The second output is called rightOut because right already names the input.
    const auto [left, rightOut] = runStereo (consolidatedStereo);
    EXPECT_LE (largestDifference (left, fullLeft), 1e-4 * peakOf (fullLeft));
    EXPECT_LE (largestDifference (rightOut, fullRight), 1e-4 * peakOf (fullRight));

    // On again while on: the kernels stay those of the first switch.
    std::vector<float> before;
    {
        auto writer = consolidated.getConsolidator().getKernel (0).write();
        before = kernelOf (writer.getLatest());
    }
    // The level is changed first so that a new rendering would give a different kernel. The value
    // 0.9 counts as on just like 1, and since it was on already the kernel must stay the same.
    consolidated.setParameterValue (Daziv::outputLevel, 0.1f);
    consolidated.setParameterValue (Daziv::consolidateParameter, 0.9f);
    {
        auto writer = consolidated.getConsolidator().getKernel (0).write();
        EXPECT_EQ (kernelOf (writer.getLatest()), before);
    }
    // Off: Full processing again, with the new level.
    consolidated.setParameterValue (Daziv::consolidateParameter, 0.0f);
    EXPECT_FALSE (consolidated.isConsolidated());
}

// Full and Consolidated processing allocate nothing in any routing, also for blocks longer than the
// announced size.
TEST (Daziv, ProcessingAllocatesNothing)
{
    if (!hasSox())
        GTEST_SKIP() << "sox is not installed";
    TemporaryFolder folder;
    const std::string path = folder.file ("cabinet.wav");
    writeWithSox (folder, path, 44100, 1, response (2000, false), "-e floating-point -b 32");

    Daziv daziv ("Convolver", 44100.0f);
    daziv.setBlockSize (256);
    daziv.reloadProgram();
    ASSERT_TRUE (daziv.setMetadataValue ("IRPath0", Vantor::Variant (Vantor::String (path.c_str()))).isOk());
    // A resonance above 0 brings that stage into the measured processing.
    daziv.setParameterValue (Daziv::resonance, 0.5f);

    std::vector<float> a = tessivar::test::noise (1000, 24), b = tessivar::test::noise (1000, 25);
    for (bool consolidate : { false, true })
    {
        SCOPED_TRACE (consolidate);
        // The switch stays outside the counted scope, since rendering the kernels may allocate;
        // the processing after it may not.
        daziv.setParameterValue (Daziv::consolidateParameter, consolidate ? 1.0f : 0.0f);
        tessivar::test::AllocationScope scope;
        for (int i = 0; i < 40; ++i)
        {
            // Each fourth pass uses 1000 samples, far above the announced 256, so long blocks have
            // to be handled with the existing buffers.
            const int n = i % 4 == 3 ? 1000 : 256;
            // Delay runs through five values and panning through three. With the block length
            // repeating every four passes, no combination occurs twice within the 40. The
            // parameter changes are inside the scope too, so they must not allocate either.
            daziv.setParameterValue (Daziv::delay, static_cast<float> (i % 5) / 4.0f);
            daziv.setParameterValue (Daziv::panning, static_cast<float> (i % 3) / 2.0f);
            daziv.processMono (a.data(), a.data(), n);
            daziv.processMonoToStereo (a.data(), a.data(), b.data(), n);
            daziv.processStereo (a.data(), b.data(), a.data(), b.data(), n);
            daziv.processStereoToDualMono (a.data(), b.data(), a.data(), b.data(), n);
            daziv.processMonoToDualMono (a.data(), a.data(), b.data(), n);
            // The processing works in place and each pass feeds the next, so halving the buffers
            // holds back a build-up of level.
            for (std::size_t k = 0; k < a.size(); ++k)
            {
                a[k] *= 0.5f;
                b[k] *= 0.5f;
            }
            // Resetting in the middle of the run must not allocate and is counted with the rest.
            if (i == 20)
                daziv.resetMemory();
        }
        EXPECT_EQ (scope.count(), 0u);
    }
}

// The scratch buffers grow only for block sizes above theirs.
TEST (Daziv, TempBuffersGrowOnly)
{
    Daziv daziv ("Convolver", 44100.0f);
    EXPECT_EQ (daziv.getTempBuffersBlockSize(), 512);
    daziv.setBlockSize (256);
    // 256 fits into the initial 512, so neither the size nor the capacity moves.
    EXPECT_EQ (daziv.getTempBuffersBlockSize(), 512);
    EXPECT_EQ (daziv.getTempBuffersCapacity(), 512);
    daziv.setBlockSize (1024);
    EXPECT_EQ (daziv.getTempBuffersBlockSize(), 1024);
    EXPECT_EQ (daziv.getTempBuffersCapacity(), 1024);
    daziv.setBlockSize (128);
    EXPECT_EQ (daziv.getTempBuffersCapacity(), 1024);
    // The consolidator follows the smaller block size even though the scratch buffers keep their
    // 1024.
    EXPECT_EQ (daziv.getConsolidator().getBlockSize(), 128);
}

} // namespace DazivTestFile
