#include "BinaryResourcesIRs.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

// Everything below is local to this file (the test executables are built in batches).
namespace CabinetPackDataTestFile
{

// The embedded pack is the committed file, byte for byte, and its size comes from the file.
TEST (CabinetPackData, EmbeddedBytesAreTheCommittedPack)
{
    std::ifstream file (TESSIVAR_CABINET_PACK, std::ios::binary);
    ASSERT_TRUE (file.good());
    const std::string committed ((std::istreambuf_iterator<char> (file)), std::istreambuf_iterator<char>());
    ASSERT_EQ (static_cast<std::size_t> (BinaryResourcesIRs::CabinetIRs_zipSize), committed.size());
    EXPECT_EQ (std::string (BinaryResourcesIRs::CabinetIRs_zip, committed.size()), committed);
    // A zip archive: a local header first, the end-of-central-directory record (with our comment) last.
    EXPECT_EQ (committed.compare (0, 4, "PK\x03\x04"), 0);
    EXPECT_NE (committed.rfind ("PK\x05\x06"), std::string::npos);
}

} // namespace CabinetPackDataTestFile
