/*
 * Checks the 105 built-in cabinet responses that the handler holds under the keys "Cab 1" to "Cab
 * 105", and the filter stored beside each. The expected counts and names come first; a
 * compile-time check ties the counts to the compiled-in arrays, and the tests then compare the
 * handler's records with the tables through a few lookup helpers. They all read the same handler
 * object, so none may depend on changing it. Keys count from 1 and the tables from 0, hence the n
 * - 1 throughout. The last test goes further: it renders a kernel through an engine for every
 * filter and lets a numpy script compare its spectrum with the response.
 */
#include "core/CabSimulator.h"

#include "ImpulseResponses.h"
#include "TestSupport.h"

#include "models/NamespacedVantorRodivi4.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace CabinetHandlerTestFile
{

using Handler = CabSimulator::CabinetHandler;
using P = Vantor::Rodivi4::Parameter;

namespace
{
// The sample counts of "Cab 1" to "Cab 105", in key order.
constexpr std::array<int, 105> expectedCounts{
    2245, 2255, 4430, 824,  4430, 1838, 1379, 1838, 1379, 736,  1838, 1103, 1379, 1838, 919,  2206, 1493, 1379,
    2206, 919,  1838, 1838, 919,  1838, 1356, 1838, 919,  1838, 552,  1356, 1379, 1402, 1838, 1379, 1103, 1838,
    1105, 2206, 1838, 1356, 1471, 2183, 1838, 1379, 1838, 1838, 1838, 919,  1838, 919,  1379, 370,  1379, 919,
    2206, 1838, 2206, 1838, 2229, 2206, 2206, 2229, 1838, 2229, 2183, 2183, 2229, 2229, 2206, 2183, 2206, 2206,
    2206, 2229, 2183, 1838, 1838, 1838, 1838, 1838, 1838, 1838, 1838, 1838, 1838, 1838, 1838, 1838, 1838, 1838,
    1838, 1838, 1838, 1838, 1838, 1838, 1838, 1838, 1838, 1838, 1838, 1838, 1838, 1838, 1838,
};

// Takes the array bound from the type alone, so no sample is read at compile time. The reference
// is stripped first because std::extent_v of a reference type is 0. It is also 0 for a pointer,
// which could not pass the check below, as no count is 0.
#define LENGTH(array) std::extent_v<std::remove_reference_t<decltype (array)>>
// The lengths of the compiled-in arrays, in key order.
constexpr std::array<std::size_t, 105> arrayLengths{
    LENGTH (ImpulseResponses::Cab1),
    LENGTH (ImpulseResponses::Cab2),
    LENGTH (ImpulseResponses::Cab3),
    LENGTH (ImpulseResponses::Cab4),
    LENGTH (ImpulseResponses::Cab5),
    LENGTH (BrannochImpulseResponses::IRBased001),
    LENGTH (BrannochImpulseResponses::IRBased002),
    LENGTH (BrannochImpulseResponses::IRBased003),
    LENGTH (BrannochImpulseResponses::IRBased004),
    LENGTH (BrannochImpulseResponses::IRBased005),
    LENGTH (BrannochImpulseResponses::IRBased006),
    LENGTH (BrannochImpulseResponses::IRBased007),
    LENGTH (BrannochImpulseResponses::IRBased008),
    LENGTH (BrannochImpulseResponses::IRBased009),
    LENGTH (BrannochImpulseResponses::IRBased010),
    LENGTH (BrannochImpulseResponses::IRBased011),
    LENGTH (BrannochImpulseResponses::IRBased012),
    LENGTH (BrannochImpulseResponses::IRBased013),
    LENGTH (BrannochImpulseResponses::IRBased014),
    LENGTH (BrannochImpulseResponses::IRBased015),
    LENGTH (BrannochImpulseResponses::IRBased016),
    LENGTH (BrannochImpulseResponses::IRBased017),
    LENGTH (BrannochImpulseResponses::IRBased018),
    LENGTH (BrannochImpulseResponses::IRBased019),
    LENGTH (BrannochImpulseResponses::IRBased020),
    LENGTH (BrannochImpulseResponses::IRBased021),
    LENGTH (BrannochImpulseResponses::IRBased022),
    LENGTH (BrannochImpulseResponses::IRBased023),
    LENGTH (BrannochImpulseResponses::IRBased024),
    LENGTH (BrannochImpulseResponses::IRBased025),
    LENGTH (BrannochImpulseResponses::IRBased026),
    LENGTH (BrannochImpulseResponses::IRBased027),
    LENGTH (BrannochImpulseResponses::IRBased028),
    LENGTH (BrannochImpulseResponses::IRBased029),
    LENGTH (BrannochImpulseResponses::IRBased030),
    LENGTH (BrannochImpulseResponses::IRBased031),
    LENGTH (BrannochImpulseResponses::IRBased032),
    LENGTH (BrannochImpulseResponses::IRBased033),
    LENGTH (BrannochImpulseResponses::IRBased034),
    LENGTH (BrannochImpulseResponses::IRBased035),
    LENGTH (BrannochImpulseResponses::IRBased036),
    LENGTH (BrannochImpulseResponses::IRBased037),
    LENGTH (BrannochImpulseResponses::IRBased038),
    LENGTH (BrannochImpulseResponses::IRBased039),
    LENGTH (BrannochImpulseResponses::IRBased040),
    LENGTH (BrannochImpulseResponses::IRBased041),
    LENGTH (BrannochImpulseResponses::IRBased042),
    LENGTH (BrannochImpulseResponses::IRBased043),
    LENGTH (BrannochImpulseResponses::IRBased044),
    LENGTH (BrannochImpulseResponses::IRBased045),
    LENGTH (BrannochImpulseResponses::IRBased046),
    LENGTH (BrannochImpulseResponses::IRBased047),
    LENGTH (BrannochImpulseResponses::IRBased048),
    LENGTH (BrannochImpulseResponses::IRBased049),
    LENGTH (BrannochImpulseResponses::IRBased050),
    LENGTH (BrannochImpulseResponses::IRBased051),
    LENGTH (BrannochImpulseResponses::IRBased052),
    LENGTH (BrannochImpulseResponses::IRBased053),
    LENGTH (BrannochImpulseResponses::IRBased054),
    LENGTH (BrannochImpulseResponses::IRBased055),
    LENGTH (BrannochImpulseResponses::IRBased056),
    LENGTH (BrannochImpulseResponses::IRBased057),
    LENGTH (BrannochImpulseResponses::IRBased058),
    LENGTH (BrannochImpulseResponses::IRBased059),
    LENGTH (BrannochImpulseResponses::IRBased060),
    LENGTH (BrannochImpulseResponses::IRBased061),
    LENGTH (BrannochImpulseResponses::IRBased062),
    LENGTH (BrannochImpulseResponses::IRBased063),
    LENGTH (BrannochImpulseResponses::IRBased064),
    LENGTH (BrannochImpulseResponses::IRBased065),
    LENGTH (BrannochImpulseResponses::IRBased066),
    LENGTH (BrannochImpulseResponses::IRBased067),
    LENGTH (BrannochImpulseResponses::IRBased068),
    LENGTH (BrannochImpulseResponses::IRBased069),
    LENGTH (BrannochImpulseResponses::IRBased070),
    LENGTH (BrannochImpulseResponses::IRBased071),
    LENGTH (BrannochImpulseResponses::IRBased072),
    LENGTH (BrannochImpulseResponses::IRBased073),
    LENGTH (BrannochImpulseResponses::IRBased074),
    LENGTH (BrannochImpulseResponses::IRBased075),
    LENGTH (BrannochImpulseResponses::IRBased076),
    LENGTH (BrannochImpulseResponses::IRBased077),
    LENGTH (BrannochImpulseResponses::IRBased078),
    LENGTH (BrannochImpulseResponses::IRBased079),
    LENGTH (BrannochImpulseResponses::IRBased080),
    LENGTH (BrannochImpulseResponses::IRBased081),
    LENGTH (BrannochImpulseResponses::IRBased082),
    LENGTH (BrannochImpulseResponses::IRBased083),
    LENGTH (BrannochImpulseResponses::IRBased084),
    LENGTH (BrannochImpulseResponses::IRBased085),
    LENGTH (BrannochImpulseResponses::IRBased086),
    LENGTH (BrannochImpulseResponses::IRBased087),
    LENGTH (BrannochImpulseResponses::IRBased088),
    LENGTH (BrannochImpulseResponses::IRBased089),
    LENGTH (BrannochImpulseResponses::IRBased090),
    LENGTH (BrannochImpulseResponses::IRBased091),
    LENGTH (BrannochImpulseResponses::IRBased092),
    LENGTH (BrannochImpulseResponses::IRBased093),
    LENGTH (BrannochImpulseResponses::IRBased094),
    LENGTH (BrannochImpulseResponses::IRBased095),
    LENGTH (BrannochImpulseResponses::IRBased096),
    LENGTH (BrannochImpulseResponses::IRBased097),
    LENGTH (BrannochImpulseResponses::IRBased098),
    LENGTH (BrannochImpulseResponses::IRBased099),
    LENGTH (BrannochImpulseResponses::IRBased100),
};
#undef LENGTH

// Pairs the two tables by position: index 0 is "Cab 1", and index 5 is "Cab 6", where IRBased001
// has to hold 1838 samples. Being constexpr, it lets the static_assert stop the build on a
// mismatch, before any test runs.
constexpr bool lengthsMatchCounts()
{
    // A std::array given too few values fills its end with zeros, so an entry left out of just one
    // of the tables is found here too, at the last index if not earlier.
    for (std::size_t i = 0; i < expectedCounts.size(); ++i)
        if (arrayLengths[i] != static_cast<std::size_t> (expectedCounts[i]))
            return false;
    return true;
}
static_assert (lengthsMatchCounts(), "a compiled-in response is not exactly as long as its count");

// The names of the additional bass responses, "Cab 76" to "Cab 105".
const std::array<const char*, 30> additionalBassNames{
    "Beast",
    "Bouncy Fuzz",
    "Bubbly Fuzz",
    "Carved Distortion",
    "Clanky Clean",
    "Classic Core",
    "Cleaned Up",
    "Dangerous",
    "Dark Mids",
    "Dark Overdrive",
    "Earthshaker",
    "Easy Grit",
    "Focused Fuzz",
    "Full On",
    "Grindy",
    "Jangle",
    "Mean",
    "Modern Sizzle",
    "Nice and Tight",
    "Old School",
    "Packed In",
    "Punchy Grit",
    "Scare The Neighbors",
    "Smooth Crunch",
    "Squishy",
    "Thick",
    "Tucked and Tough",
    "Up Top",
    "Vintage Drive",
    "Woofy",
};

// Builds the key without padding, so 7 gives "Cab 7". The lookup test expects the padded form "Cab
// 01" to be absent.
std::string key (int n)
{
    return "Cab " + std::to_string (n);
}

// The bounds are inclusive: 1 to 5 have no category, 6 to 55 are the 50 album guitars, 56 to 75
// the 20 album basses and 76 to 105 the 30 additional basses. Tests that split the keys use the
// same bounds, so a change here has to be made there as well.
std::string expectedCategory (int n)
{
    return n <= 5 ? "" : n <= 55 ? "Album Guitar" : n <= 75 ? "Album Bass" : "Additional Bass";
}

// Hands out a reference, not a copy: the tests compare addresses and keep pointers into the
// handler's maps.
const Handler& handler()
{
    return Handler::getInstance();
}

// The looked-up pointer is dereferenced unchecked, so n has to lie within 1 to 105. The temporary
// key string lives until the end of the full expression, long enough for the lookup.
const CabSimulator::BuiltInIR& record (int n)
{
    return *handler().getBuiltInIrs().get (key (n).c_str());
}

// Goes through std::string so that the names can be put in standard containers, searched and
// printed by gtest when a comparison fails.
std::string nameOf (int n)
{
    return record (n).name.toStdString();
}

// Characters a file name cannot hold on one of the desktop systems.
bool fitsAFileName (const std::string& text)
{
    // Accepts printable ASCII only, 0x20 to 0x7e. A byte above that range fails whether char is
    // signed (it is negative) or unsigned (it is too large). An apostrophe passes, which the names
    // of "Cab 54" and "Cab 55" need, and so does an empty text, since all_of holds for an empty
    // range.
    return std::all_of (text.begin(), text.end(),
                        [] (char c)
                        { return c >= 0x20 && c < 0x7f && std::string ("/\\:*?\"<>|").find (c) == std::string::npos; });
}
} // namespace

//==================================================================================================
TEST (CabinetHandler, IteratesTheKeysInOrderWithAFilterEach)
{
    const auto& irs = handler().getBuiltInIrs();
    const auto& filters = handler().postProcessingFilters;
    // The sizes are asserted, not just expected, because the loop below indexes the collected keys
    // up to 104 and would read past the end of a shorter list.
    ASSERT_EQ (irs.size(), 105);
    ASSERT_EQ (filters.size(), 105);
    std::vector<std::string> keys, filterKeys;
    for (const auto& entry : irs)
        keys.push_back (entry.getKey().toStdString());
    for (const auto& entry : filters)
        filterKeys.push_back (entry.getKey().toStdString());
    for (int n = 1; n <= 105; ++n)
        EXPECT_EQ (keys[static_cast<std::size_t> (n - 1)], key (n));
    // The filter keys are compared with the whole list of response keys, which the loop has just
    // checked, so both maps have to iterate in step.
    EXPECT_EQ (filterKeys, keys);
    // Insertion order matters because the keys carry no padding: sorted as text, "Cab 10" would
    // come before "Cab 2".
    EXPECT_EQ (irs.getOrderMode(), Handler::BuiltInIrMap::insertionOrder);
    EXPECT_EQ (filters.getOrderMode(), Handler::FilterMap::insertionOrder);
}

TEST (CabinetHandler, CategoriesAreTheThreeInOrder)
{
    const auto& categories = handler().getCategories();
    // Asserted before the three elements are indexed. The first five responses have an empty
    // category, and the list is expected not to show it as a fourth entry.
    ASSERT_EQ (categories.getSize(), 3);
    EXPECT_EQ (categories[0].toStdString(), "Album Guitar");
    EXPECT_EQ (categories[1].toStdString(), "Album Bass");
    EXPECT_EQ (categories[2].toStdString(), "Additional Bass");
}

// Only exact keys are found: not display names, not other cases or spacings, nothing past the ends.
TEST (CabinetHandler, LooksUpExactKeysOnly)
{
    const auto& irs = handler().getBuiltInIrs();
    for (const char* absent :
         { "Matching Amp 1", "Beast", "cab 1", "CAB 1", "Cab1", "Cab  1", "Cab 01", "Cab 0", "Cab 106", "", " Cab 1" })
    {
        SCOPED_TRACE (absent);
        // An absent key has to give a null pointer from both maps, not a default record.
        EXPECT_EQ (irs.find (absent), nullptr);
        EXPECT_EQ (handler().postProcessingFilters.find (absent), nullptr);
    }
    // The counterpart of the loop above: without one key that is found, a lookup that always
    // returned null would pass.
    ASSERT_NE (irs.find ("Cab 1"), nullptr);
    // Lookups leave the order alone.
    EXPECT_EQ (irs.getKeyAt (0).toStdString(), "Cab 1");
    // Positions count from 0, so 104 is the last of the 105 entries.
    EXPECT_EQ (irs.getKeyAt (104).toStdString(), "Cab 105");
}

// Every record against the table of counts, categories and the names that are fixed; its samples are a
// copy of the compiled-in array, not the array itself.
TEST (CabinetHandler, RecordsMatchTheTable)
{
    int total = 0;
    for (int n = 1; n <= 105; ++n)
    {
        SCOPED_TRACE (key (n));
        const auto& ir = record (n);
        // The compiled-in entries are in key order but start at 0, so "Cab 1" is entry 0.
        const auto& compiled = BuiltInImpulseResponses::entries[n - 1];
        EXPECT_EQ (ir.numSamples, expectedCounts[static_cast<std::size_t> (n - 1)]);
        EXPECT_EQ (ir.sampleRate, 44100.0f);
        EXPECT_EQ (ir.category.toStdString(), expectedCategory (n));
        // Names are compared with fixed text only at both ends of the range. For "Cab 6" to "Cab
        // 75" this test checks just the characters; AlbumNames and LegacyNames say more about
        // them.
        if (n <= 5)
        {
            EXPECT_EQ (nameOf (n), "Matching Amp " + std::to_string (n));
        }
        else if (n >= 76)
        {
            // The table of bass names starts at "Cab 76", so n - 76 runs from 0 ("Beast") to 29
            // ("Woofy").
            EXPECT_EQ (nameOf (n), additionalBassNames[static_cast<std::size_t> (n - 76)]);
        }
        EXPECT_TRUE (fitsAFileName (nameOf (n)));
        // Has to hold before the samples are compared, since std::equal reads as many values from
        // the compiled-in array as the record claims to have.
        ASSERT_EQ (compiled.numSamples, ir.numSamples);
        EXPECT_NE (ir.samples, compiled.samples);
        EXPECT_TRUE (std::equal (ir.samples, ir.samples + ir.numSamples, compiled.samples));
        total += ir.numSamples;
    }
    // A checksum over the whole table: the 30 additional basses give 30 x 1838 = 55140 samples and
    // the first 75 responses the other 131746.
    EXPECT_EQ (total, 186886);
    EXPECT_EQ (record (4).numSamples, 824);
    EXPECT_EQ (record (3).numSamples, 4430);
    EXPECT_EQ (record (5).numSamples, 4430);
}

// The album names: our own, two with an apostrophe ("Cab 54", "Cab 55"), and fourteen album bass names
// that repeat an album guitar name, so two keys share one display name.
TEST (CabinetHandler, AlbumNames)
{
    // A set drops duplicates, so its size of 50 below proves that no two album guitars share a
    // name.
    std::set<std::string> guitar;
    std::vector<int> withApostrophe;
    for (int n = 6; n <= 105; ++n)
    {
        if (n <= 55)
            guitar.insert (nameOf (n));
        if (nameOf (n).find ('\'') != std::string::npos)
            withApostrophe.push_back (n);
    }
    EXPECT_EQ (guitar.size(), 50u);
    EXPECT_EQ (withApostrophe, (std::vector<int>{ 54, 55 }));
    int repeats = 0;
    // Counts the album basses whose name is already in the guitar set, 14 of the 20. A display
    // name therefore cannot identify a response; only the key can.
    for (int n = 56; n <= 75; ++n)
        repeats += guitar.count (nameOf (n)) != 0 ? 1 : 0;
    EXPECT_EQ (repeats, 14);
}

TEST (CabinetHandler, FiltersHaveThePackLengthAndAreFinite)
{
    // A filter is a bare pointer without a length of its own, so every reader takes the length
    // from the pack, as the loop below does.
    const int length = handler().cabinetPack.getHandler()->irLength;
    EXPECT_EQ (length, 2048);
    for (const auto& entry : handler().postProcessingFilters)
    {
        SCOPED_TRACE (entry.getKey().toStdString());
        const float* filter = entry.getValue();
        // Asserted because the next two checks read through the pointer.
        ASSERT_NE (filter, nullptr);
        EXPECT_TRUE (std::all_of (filter, filter + length, [] (float v) { return std::isfinite (v); }));
        // An all-zero filter is finite as well, so the check above would let it through. The
        // reverse also holds: NaN compares unequal to 0, so this check alone would accept it.
        EXPECT_TRUE (std::any_of (filter, filter + length, [] (float v) { return v != 0.0f; }));
    }
}

// One handler per process, built once: the pack's description and every record stay where they are.
TEST (CabinetHandler, IsOneObjectReadOnce)
{
    // Takes the addresses of the handler, the pack's description and one record, asks for the
    // instance again and expects the same addresses. Comparing values would not do, because a
    // second reading could give equal data elsewhere.
    const Handler& first = Handler::getInstance();
    const auto* pack = first.cabinetPack.getHandler();
    const auto* cab7 = first.getBuiltInIrs().get ("Cab 7");
    const Handler& second = Handler::getInstance();
    EXPECT_EQ (&first, &second);
    EXPECT_EQ (second.cabinetPack.getHandler(), pack);
    EXPECT_EQ (second.getBuiltInIrs().get ("Cab 7"), cab7);
    EXPECT_TRUE (second.cabinetPack.isReady());
    // 117 responses in the pack, each decoded once.
    EXPECT_EQ (second.cabinetPack.getDecodedFiles().getSize(), 117);
}

//==================================================================================================
// The legacy table: 100 file names, distinct, "NN <title> IR.wav" numbered per run, mapped to "Cab 6" ..
// "Cab 105" in order; the title is the display name except for "Cab 54" and "Cab 55" ('_' for the
// apostrophe) and "Cab 51" (its title spelt differently).
TEST (CabinetHandler, LegacyNames)
{
    // The loop indexes 100 entries of a plain table, so the count has to be right before it
    // starts.
    ASSERT_EQ (BuiltInImpulseResponses::legacyNameCount, 100);
    // Group 1 is the two-digit number and group 2 the title. The title's character set leaves out
    // the apostrophe along with the characters file names cannot hold, which is why two titles
    // need a substitute.
    const std::regex form (R"(^(\d\d) ([^/\\:*?"<>|']+) IR\.wav$)");
    std::set<std::string> fileNames;
    for (int i = 0; i < 100; ++i)
    {
        const auto& legacy = BuiltInImpulseResponses::legacyNames[i];
        // Index 0 belongs to "Cab 6", because the five matching amps have no legacy name.
        const int n = i + 6;
        SCOPED_TRACE (legacy.fileName);
        EXPECT_EQ (std::string (legacy.key), key (n));
        fileNames.insert (legacy.fileName);
        std::smatch parts;
        // The match results hold iterators into this string, so it has to be a named object that
        // outlives the reads of parts.
        const std::string fileName (legacy.fileName);
        ASSERT_TRUE (std::regex_match (fileName, parts, form));
        // The number in the file name restarts with each category: "Cab 55" is 50, "Cab 56" is 1
        // again, "Cab 75" is 20 and "Cab 76" is 1.
        const int position = n <= 55 ? n - 5 : n <= 75 ? n - 55 : n - 75;
        EXPECT_EQ (std::stoi (parts[1].str()), position);
        std::string title = nameOf (n);
        if (n == 54 || n == 55)
            std::replace (title.begin(), title.end(), '\'', '_');
        if (n == 51)
        {
            EXPECT_NE (parts[2].str(), title);
            // The two spellings differ but have the same length, so a title that was cut short or
            // swapped for a longer one still fails.
            EXPECT_EQ (parts[2].str().size(), title.size()) << "another spelling of the same title";
        }
        else
        {
            EXPECT_EQ (parts[2].str(), title);
        }
    }
    EXPECT_EQ (fileNames.size(), 100u);
}

//==================================================================================================
// With its filter installed, a Vantor::Rodivi4 at 44100 Hz with the microphone at the default position
// renders a kernel that sounds like the built-in response: 1/3-octave band levels (80 Hz to 8 kHz) within
// 1 dB of the response's first 2048 samples, computed by numpy.
TEST (CabinetHandler, FiltersMatchTheResponsesAtTheDefaultMicrophone)
{
    const auto* pack = handler().cabinetPack.getHandler();
    const int length = pack->irLength;
    constexpr int blockSize = 256;
    tessivar::test::TemporaryFolder folder;
    std::ofstream targets (folder.file ("targets.f32"), std::ios::binary);
    std::ofstream kernels (folder.file ("kernels.f32"), std::ios::binary);
    // Writes the floats as raw bytes in the machine's own order. The script reads them as
    // little-endian 32-bit values, so the test relies on a little-endian host.
    const auto write = [] (std::ofstream& file, const std::vector<float>& x) {
        file.write (reinterpret_cast<const char*> (x.data()), static_cast<std::streamsize> (x.size() * sizeof (float)));
    };

    for (int n = 1; n <= 105; ++n)
    {
        const auto& ir = record (n);
        // Every row gets exactly 2048 values, so the script can reshape the file into 105 equal
        // rows. "Cab 3" with 4430 samples is cut, while "Cab 4" with 824 is followed by 1224
        // zeros.
        std::vector<float> target (static_cast<std::size_t> (length), 0.0f);
        std::copy_n (ir.samples, std::min (ir.numSamples, length), target.begin());

        Vantor::Rodivi4 engine (pack, 44100.0f, Vantor::Rodivi4::RenderMode::synchronous);
        engine.setBlockSize (blockSize);
        engine.setPostProcessingFilter (handler().postProcessingFilters.get (key (n).c_str()), length);
        engine.setParameterValue (P::x, 0.3f);
        engine.setParameterValue (P::y, 0.5f);
        engine.setParameterValue (P::z, 0.0f);
        engine.setParameterValue (P::w, 0.0f);
        std::vector<float> silence (blockSize, 0.0f), block (blockSize);
        // 40 blocks of 256 are 10240 samples, about 0.23 s at 44100 Hz. The input is silent
        // because only the kernel is of interest, not the output.
        for (int b = 0; b < 40; ++b) // the microphone's crossfade runs out
            engine.processMono (silence.data(), block.data(), blockSize);
        // The kernel is read from core 0 below, so the engine has to have settled. If the fade
        // lasted longer than the 40 blocks, this stops the test instead of comparing an unfinished
        // state.
        ASSERT_FALSE (engine.getCrossfader().isCrossfading());
        const auto& convolver = engine.getCore (0).getCabinet().getCabinet().getCurrentConvolver();
        // Also guards the copy below, which would write past the 2048 values if the kernel were
        // longer.
        ASSERT_LE (convolver.getKernelLength(), length); // the convolver may drop a silent end
        std::vector<float> kernel (static_cast<std::size_t> (length), 0.0f);
        std::copy_n (convolver.getKernel(), convolver.getKernelLength(), kernel.begin());
        write (targets, target);
        write (kernels, kernel);
    }
    // Closing flushes the buffered data. Without it the script could find the files short and fail
    // to reshape them.
    targets.close();
    kernels.close();

    // Sums the power in each band and takes the absolute level difference in dB, so too loud and
    // too quiet count alike; only the worst band of each response is printed. The 32768-point
    // transform gives bins about 1.35 Hz apart. The centres are 1000 * 2^(j/3): j = -10 gives
    // about 99 Hz and j = 9 gives 8000 Hz, each band reaching a sixth of an octave to either side.
    const std::string script = "import numpy as np, sys\n"
                               "t = np.fromfile(sys.argv[1], '<f4').reshape(105, -1)\n"
                               "k = np.fromfile(sys.argv[2], '<f4').reshape(105, -1)\n"
                               "n = 1 << 15; f = np.fft.rfftfreq(n, 1 / 44100)\n"
                               "T = np.abs(np.fft.rfft(t, n)) ** 2; K = np.abs(np.fft.rfft(k, n)) ** 2\n"
                               "worst = np.zeros(105)\n"
                               "for j in range(-10, 10):\n"
                               "    c = 1000 * 2 ** (j / 3)\n"
                               "    if c < 80 or c > 8000: continue\n"
                               "    m = (f >= c * 2 ** (-1 / 6)) & (f < c * 2 ** (1 / 6))\n"
                               "    d = np.abs(10 * np.log10(K[:, m].sum(1) / T[:, m].sum(1)))\n"
                               "    worst = np.maximum(worst, d)\n"
                               "print(' '.join('%.4f' % w for w in worst))\n";
    // The stream is a temporary, so it is closed at the end of this statement and the script is
    // complete on disk before Python starts.
    std::ofstream (folder.file ("bands.py")) << script;
    const auto result =
        tessivar::test::runCommand (tessivar::test::pythonExecutable() + " '" + folder.file ("bands.py") + "' '" +
                                    folder.file ("targets.f32") + "' '" + folder.file ("kernels.f32") + "'");
    ASSERT_EQ (result.exitCode, 0);
    std::istringstream values (result.output);
    double largest = 0.0;
    for (int n = 1; n <= 105; ++n)
    {
        // Starts far above the limit: if the output ends early, nothing is read, the 99 stays and
        // the check for that key fails.
        double worst = 99.0;
        values >> worst;
        EXPECT_LT (worst, 1.0) << key (n);
        // Kept for the printed summary only; the limit is checked for each response above.
        largest = std::max (largest, worst);
    }
    std::printf ("largest 1/3-octave difference over the 105 responses: %.3f dB\n", largest);
}

} // namespace CabinetHandlerTestFile
