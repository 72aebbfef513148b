/*
 * Builds cabinet handlers from zip packs and checks the grid, the settings and the status they end
 * up with. Construction already does the reading, so the tests inspect a reader straight after
 * creating it. The committed pack is compared sample by sample with a Python script's decode,
 * while small packs, generated once per suite by the same script, cover skipped, duplicate and
 * damaged entries. Their samples encode response number and position, so a value found in a slot
 * tells which response went there.
 */
#include "vantor_dsp/cabinet/Rodivi4CabinetHandler.h"

#include "ReferenceFiles.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace Rodivi4CabinetHandlerTestFile
{

using tessivar::test::readDoubles;
using tessivar::test::runReferenceScript;
using tessivar::test::TemporaryFolder;
using Reader = Vantor::Rodivi4CabinetHandler;

namespace
{
// A file that cannot be opened gives an empty vector. Turning char into unsigned char keeps the
// bit pattern, so byte 0xFF arrives as 255.
std::vector<unsigned char> readBytes (const std::string& path)
{
    std::ifstream file (path, std::ios::binary);
    return { std::istreambuf_iterator<char> (file), std::istreambuf_iterator<char>() };
}

std::string packPath()
{
    return std::string (TESSIVAR_SOURCE_DIR) + "/Source/core/resources/CabinetIRs.zip";
}

// The small packs written by Python's zipfile, made once for the suite.
class Rodivi4CabinetPack : public ::testing::Test
{
protected:
    // GoogleTest runs this once, before the suite's first test. The script's outcome is only
    // stored here, so each test must assert made before it uses a pack.
    static void SetUpTestSuite()
    {
        folder = new TemporaryFolder();
        made = runReferenceScript ("cabinet_pack_fixture.py", { "fixtures", folder->path() });
    }
    static void TearDownTestSuite()
    {
        delete folder;
        folder = nullptr;
    }

    static std::vector<unsigned char> fixture (const std::string& name)
    {
        return readBytes (folder->file (name + ".zip"));
    }

    // Static because GoogleTest creates a new fixture object for each test, while the packs are
    // shared by the whole suite.
    static inline TemporaryFolder* folder = nullptr;
    static inline bool made = false;
};

// Sample k of the fixtures' response i is 100 (i + 1) + k, as 16-bit PCM.
float fixtureSample (int response, int k)
{
    // The integer fits a float exactly and 32768 is a power of two, so the division loses nothing
    // and tests can use EXPECT_EQ. Response 2, sample 5 gives 305 / 32768.
    return static_cast<float> (100 * (response + 1) + k) / 32768.0f;
}
} // namespace

TEST (Rodivi4CabinetHandler, ResolvesNameFields)
{
    struct Case
    {
        const char* name;
        int radius, angle, z, w;
    };
    // The rows pin the parsing rules: R and C give angle 0, while L, the unknown letter Q and a
    // missing letter give 1. Fields that are not digits read as 0, and so does the lone digit of
    // the cut-off P_Z7.
    const Case cases[] = {
        { "P_Z02_XR06_W01.wav", 6, 0, 2, 1 }, { "P_Z01_XL03_W02.wav", 3, 1, 1, 2 },
        { "P_Z00_XC00_W00.wav", 0, 0, 0, 0 }, { "P_Z12_XQ34_W56.wav", 34, 1, 12, 56 },
        { "P_Zab_XR0x_W??.wav", 0, 0, 0, 0 }, { "P_Z7", 0, 1, 0, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // No row expects -1, so an index that resolveIndexes leaves unwritten shows up.
        int r = -1, a = -1, z = -1, w = -1;
        Reader::resolveIndexes (Vantor::String (c.name), r, a, z, w);
        EXPECT_EQ (r, c.radius);
        EXPECT_EQ (a, c.angle);
        EXPECT_EQ (z, c.z);
        EXPECT_EQ (w, c.w);
    }
    // W runs fastest, then Z, angle and radius: ((6 * 2 + 0) * 3 + 2) * 3 + 1 = 115. The counts
    // alone are enough for slotOf; no grid is allocated here.
    Vantor::ZaridiVA4VIrurazaVazavevar::IRHandler h;
    h.radiusCount = 7;
    h.angleCount = 2;
    h.zCount = 3;
    h.wCount = 3;
    EXPECT_EQ (h.slotOf (6, 0, 2, 1), 115);
}

// The committed pack against Python's own decode of every entry.
TEST (Rodivi4CabinetHandler, ReadsTheGeneratedPack)
{
    const auto bytes = readBytes (packPath());
    ASSERT_FALSE (bytes.empty());
    // The archive is a temporary that is gone after this statement, so the grid read below must
    // not depend on it.
    Reader reader (Vantor::ZipFile (bytes.data(), bytes.size()));
    EXPECT_TRUE (reader.getResult().isOk());
    // A successful read leaves this message in place with code 0, so judge success by isOk or
    // isReady and not by the text.
    EXPECT_EQ (reader.getResult().getMessage().toStdString(), "Not initialized");
    EXPECT_EQ (reader.getResult().getCode(), 0);
    ASSERT_TRUE (reader.isReady());
    const auto& h = *reader.getHandler();
    EXPECT_EQ (h.radiusCount, 7);
    EXPECT_EQ (h.angleCount, 2);
    EXPECT_EQ (h.zCount, 3);
    EXPECT_EQ (h.wCount, 3);
    EXPECT_EQ (h.irLength, 2048);
    EXPECT_EQ (h.irSampleRate, 44100.0f);
    EXPECT_TRUE (h.distanceDelay);
    EXPECT_FLOAT_EQ (h.distanceMinimum, 0.0f);
    EXPECT_FLOAT_EQ (h.distanceMaximum, 0.04f);
    EXPECT_EQ (h.radiusGainLaw, 0.0f);
    EXPECT_EQ (h.zGainLaw, 0.0f);
    EXPECT_EQ (h.wGainLaw, 0.0f);
    EXPECT_EQ (h.level, 0.0f);
    // Fewer files than the 7 * 2 * 3 * 3 = 126 slots: the centre has no side, so 9 files serve its
    // 18 slots, and the other six radii need 6 * 18 = 108, together 117.
    EXPECT_EQ (reader.getDecodedFiles().getSize(), 117);

    TemporaryFolder folder;
    ASSERT_TRUE (runReferenceScript ("cabinet_pack_fixture.py", { "decode", packPath(), folder.file ("grid.f64") }));
    const auto expected = readDoubles (folder.file ("grid.f64"));
    // The values lie slot after slot in slotOf order, 2048 for each. The size is checked first
    // because the loop below indexes without bounds checks.
    ASSERT_EQ (expected.size(), 126u * 2048u);
    for (int s = 0; s < 126; ++s)
    {
        SCOPED_TRACE (s);
        ASSERT_NE (h.grid[static_cast<std::size_t> (s)], nullptr);
        int mismatches = 0;
        for (int k = 0; k < 2048; ++k)
            mismatches +=
                h.grid[static_cast<std::size_t> (s)][k] != static_cast<float> (expected[s * 2048u + k]) ? 1 : 0;
        EXPECT_EQ (mismatches, 0);
    }
    // Compares pointers, not samples: at radius 0 both angles must share one response.
    for (int z = 0; z < 3; ++z)
        for (int w = 0; w < 3; ++w)
            EXPECT_EQ (h.grid[static_cast<std::size_t> (h.slotOf (0, 0, z, w))],
                       h.grid[static_cast<std::size_t> (h.slotOf (0, 1, z, w))]);
}

// A small pack: entries that are not responses are skipped, the render numbers read as int or real
// (other kinds 0), and stored and deflated archives read alike.
TEST_F (Rodivi4CabinetPack, ReadsASmallPackAndSkipsOtherEntries)
{
    ASSERT_TRUE (made);
    for (const char* name : { "good", "deflated" })
    {
        SCOPED_TRACE (name);
        const auto bytes = fixture (name);
        Reader reader (Vantor::ZipFile (bytes.data(), bytes.size()));
        ASSERT_TRUE (reader.isReady()) << reader.getResult().getMessage().toStdString();
        EXPECT_EQ (reader.getResult().getMessage().toStdString(), "Not initialized");
        const auto& h = *reader.getHandler();
        EXPECT_EQ (h.getSlotCount(), 16);
        EXPECT_EQ (h.irLength, 64);
        EXPECT_EQ (h.irSampleRate, 48000.0f);
        EXPECT_EQ (reader.getDecodedFiles().getSize(), 12);
        EXPECT_TRUE (h.distanceDelay);
        EXPECT_EQ (h.distanceMinimum, 0.5f);
        EXPECT_EQ (h.distanceMaximum, 2.0f);
        EXPECT_EQ (h.radiusGainLaw, 1.5f);
        EXPECT_EQ (h.zGainLaw, 0.0f);
        EXPECT_EQ (h.wGainLaw, -3.0f);
        // Files 0-3 the centre (Z, W), 4-7 side L, 8-11 side R, each (Z, W) in order.
        for (int z = 0; z < 2; ++z)
            for (int w = 0; w < 2; ++w)
            {
                const int centre = 2 * z + w;
                for (int angle = 0; angle < 2; ++angle)
                    EXPECT_EQ (h.grid[static_cast<std::size_t> (h.slotOf (0, angle, z, w))][5],
                               fixtureSample (centre, 5));
                // Angle 1 is the L side, whose files follow the four centre ones. At Z 1, W 1 this
                // is response 7, and its last sample is (800 + 63) / 32768.
                EXPECT_EQ (h.grid[static_cast<std::size_t> (h.slotOf (1, 1, z, w))][63],
                           fixtureSample (4 + centre, 63));
                EXPECT_EQ (h.grid[static_cast<std::size_t> (h.slotOf (1, 0, z, w))][0], fixtureSample (8 + centre, 0));
            }
    }
}

// Both entries of the repeated name are decoded, so the list holds 13 files instead of 12, but the
// slot keeps only the later one. Response 40 starts at 4100 / 32768, well outside the range of the
// usual twelve responses.
TEST_F (Rodivi4CabinetPack, DuplicateNamesLaterEntryFillsTheSlot)
{
    ASSERT_TRUE (made);
    const auto bytes = fixture ("duplicate");
    Reader reader (Vantor::ZipFile (bytes.data(), bytes.size()));
    ASSERT_TRUE (reader.isReady());
    const auto& h = *reader.getHandler();
    // The third file is the centre at Z 1, W 0.
    EXPECT_EQ (h.grid[static_cast<std::size_t> (h.slotOf (0, 1, 1, 0))][0], fixtureSample (40, 0));
    EXPECT_EQ (reader.getDecodedFiles().getSize(), 13);
}

// Every failure is stored and returned, and what was built before it stays.
TEST_F (Rodivi4CabinetPack, FailuresAreStoredWithTheirMessages)
{
    ASSERT_TRUE (made);
    const std::string retrieving = "Error retrieving Cabinet config file, content may be corrupted";
    const std::string parsing = "Error parsing Cabinet config file";
    const std::string missing = "Cabinet config file is missing mandatory data";
    const std::string extracting = "Error extracting IR, data may be corrupted";
    const std::string loading = "Error loading IR, data may be corrupted";
    struct Case
    {
        const char* fixture;
        std::string message;
        bool handler;
        int decodedFiles;
    };
    // Failures in the configuration leave no handler and no files. Once the handler exists, a
    // failure among the responses keeps it, along with the files decoded so far. The
    // incomplete_grid case ends at 11, one short of the 12 files that fill the small grid.
    const Case cases[] = {
        { "no_config", retrieving, false, 0 },
        { "empty", retrieving, false, 0 },
        { "truncated_archive", retrieving, false, 0 },
        { "invalid_json", parsing, false, 0 },
        { "array_root", parsing, false, 0 },
        { "no_load", missing, false, 0 },
        { "no_irs", missing, false, 0 },
        { "no_render", missing, false, 0 },
        { "truncated_wav", loading, true, 3 },
        { "not_pcm", loading, true, 3 },
        { "no_channels", loading, true, 3 },
        { "short_response", loading, true, 3 },
        { "damaged_deflate", extracting, true, 2 },
        { "short_name", loading, true, 12 },
        { "index_outside", loading, true, 12 },
        { "incomplete_grid", loading, true, 11 },
        { "real_count", parsing, false, 0 },
        { "radius_count_1", parsing, false, 0 },
        { "angle_count_0", parsing, false, 0 },
        { "length_not_power", parsing, false, 0 },
        { "length_too_short", parsing, false, 0 },
        { "rate_zero", parsing, false, 0 },
        { "rate_text", parsing, false, 0 },
        { "grid_too_large", parsing, false, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.fixture);
        const auto bytes = fixture (c.fixture);
        Vantor::ZipFile archive (bytes.data(), bytes.size());
        Reader reader (archive);
        EXPECT_FALSE (reader.getResult().isOk());
        EXPECT_FALSE (reader.isReady());
        EXPECT_EQ (reader.getResult().getMessage().toStdString(), c.message);
        EXPECT_EQ (reader.getHandler() != nullptr, c.handler);
        EXPECT_EQ (reader.getDecodedFiles().getSize(), c.decodedFiles);
        if (c.handler)
        {
            // Render settings stay zero; the slots read before the failure stay filled.
            const auto& h = *reader.getHandler();
            EXPECT_FALSE (h.distanceDelay);
            EXPECT_EQ (h.distanceMaximum, 0.0f);
            // The second file fills the centre at Z 0, W 1, so this slot needs at least two
            // decoded files; its sample 1 is 201 / 32768.
            if (c.decodedFiles >= 2)
            {
                EXPECT_EQ (h.grid[static_cast<std::size_t> (h.slotOf (0, 1, 0, 1))][1], fixtureSample (1, 1));
            }
        }
        // initialize returns the stored failure.
        Reader again (archive);
        // The constructor has already failed on this archive, so a repeated call must not turn the
        // failure into a success.
        EXPECT_EQ (again.initialize (archive).getMessage().toStdString(), c.message);
    }
}

// A configuration entry that cannot be extracted: the archive's failure is kept, never a success.
TEST_F (Rodivi4CabinetPack, UnreadableConfigurationIsAFailure)
{
    ASSERT_TRUE (made);
    auto bytes = fixture ("good");
    // The configuration is the first stored entry: damage its data behind the local header.
    const std::string text (bytes.begin(), bytes.end());
    const auto at = text.find ("\"IRs\"");
    ASSERT_NE (at, std::string::npos);
    // The match starts at the opening quote, so at + 2 is the R, and flipping bit 0x20 turns IRs
    // into Irs. Length and JSON syntax stay intact, but the data no longer matches the CRC-32 that
    // the zip format keeps for the entry.
    bytes[at + 2] ^= 0x20;
    Reader reader (Vantor::ZipFile (bytes.data(), bytes.size()));
    EXPECT_FALSE (reader.getResult().isOk());
    EXPECT_EQ (reader.getResult().getMessage().toStdString(), "KO");
    EXPECT_EQ (reader.getHandler(), nullptr);
    EXPECT_FALSE (reader.isReady());
}

} // namespace Rodivi4CabinetHandlerTestFile
