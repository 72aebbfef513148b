/*
 * Pins the values an application descriptor starts with and the texts it derives from its name,
 * vendor and version, for the plain descriptor and for the audio one used through it as a base. A
 * version string is packed into one integer and read back as a short and a long text, under a
 * three part or a four part scheme chosen at construction. Each test builds its own descriptors,
 * but the fallback banks folder belongs to the whole process, so its test depends on the order of
 * the calls.
 */
#include "TestSupport.h"
#include "vantor_audio/descriptors/AudioApplicationDescriptor.h"

#include <gtest/gtest.h>

#include <string>

// Everything below is local to this file (the test executables are built in batches).
namespace DescriptorTestFile
{

using Vantor::ApplicationDescriptor;
using Vantor::AudioApplicationDescriptor;
using Vantor::File;
using Vantor::String;

namespace
{
// Gives gtest a std::string, so that a comparison with a const char* looks at the characters and a
// failure prints them.
std::string text (const String& value)
{
    return value.toStdString();
}
} // namespace

TEST (ApplicationDescriptor, DefaultsAfterConstruction)
{
    for (const bool threeParts : { true, false })
    {
        const ApplicationDescriptor descriptor (threeParts);
        EXPECT_EQ (descriptor.usesThreePartVersionScheme(), threeParts);
        EXPECT_EQ (descriptor.getId(), 0);
        EXPECT_EQ (descriptor.getVersion(), 100);
        EXPECT_EQ (descriptor.getNumParameters(), 0);
        EXPECT_EQ (text (descriptor.getName()), "My Application");
        EXPECT_EQ (text (descriptor.getInternalName()), "My Application");
        EXPECT_EQ (text (descriptor.getDescription()), "My Application Description");
        EXPECT_EQ (text (descriptor.getVendor()), "Vantor Amps");
        EXPECT_FALSE (descriptor.getSite().isEmpty());
        EXPECT_FALSE (descriptor.getEmail().isEmpty());
        EXPECT_EQ (text (descriptor.getProductIdentifier()), "com.vantoramps.myapplication");
        EXPECT_EQ (text (descriptor.getVersionAsString (false)), "0.1.0");
        EXPECT_EQ (text (descriptor.getVersionAsString (true)), "0.1.0.0");
        // Set directly by the constructor: without the architecture a recomputed one ends with.
        EXPECT_EQ (text (descriptor.getFullProductDescriptor()), "My Application v0.1.0");
        EXPECT_TRUE (descriptor.getInformations().isEmpty());
        // The internal version is a text of its own: it starts at 0.0.0 while the packed version
        // already stands for 0.1.0.
        EXPECT_EQ (text (descriptor.getInternalId()), "0");
        EXPECT_EQ (text (descriptor.getInternalVersion()), "0.0.0");
    }

    const AudioApplicationDescriptor audio (false);
    EXPECT_EQ (audio.getNumInputChannels(), 2);
    EXPECT_EQ (audio.getNumOutputChannels(), 2);
    EXPECT_FALSE (audio.isDoublePrecision());
    EXPECT_EQ (text (audio.getProgramBanksExtension()), "json");
}

TEST (ApplicationDescriptor, VersionArithmeticOfBothSchemes)
{
    struct Case
    {
        bool threeParts;
        const char* input;
        int version;
        const char* shortText;
        const char* longText;
    };
    const Case cases[] = {
        { false, "2.0.2", 2020, "2.0.2", "2.0.2.0" },
        { false, "1.2.3.4.5", 1234, "1.2.3", "1.2.3.4" },
        { false, "1.2.3.4", 1234, "1.2.3", "1.2.3.4" },
        { false, ".2.0.2.", 2020, "2.0.2", "2.0.2.0" },
        { false, "0.1", 100, "0.1.0", "0.1.0.0" },
        { true, "2.0.2", 20002, "2.0.2", "2.0.2.0" },
        { true, "1.2.3.4", 10207, "1.2.7", "1.2.7.0" },
        { true, "3.12.45", 31245, "3.12.45", "3.12.45.0" },
        { true, "", 0, "0.0.0", "0.0.0.0" },
    };
    for (const Case& c : cases)
    {
        ApplicationDescriptor descriptor (c.threeParts);
        descriptor.setName ("Tessivar");
        descriptor.setVersionFromString (c.input);
        EXPECT_EQ (descriptor.getVersion(), c.version) << c.input;
        EXPECT_EQ (text (descriptor.getVersionAsString (false)), c.shortText) << c.input;
        EXPECT_EQ (text (descriptor.getVersionAsString (true)), c.longText) << c.input;
        // The name was set before the version, so in the rows other than 0.1 this text matches
        // only if the version change rebuilds it as well.
        EXPECT_EQ (text (descriptor.getFullProductDescriptor()), std::string ("Tessivar v") + c.shortText + " x86_64");
    }

    ApplicationDescriptor direct (false);
    // The packed number can be set without parsing and must split into the same text as the first
    // row of the table.
    direct.setVersion (2020);
    EXPECT_EQ (text (direct.getVersionAsString (true)), "2.0.2.0");
}

TEST (ApplicationDescriptor, IdentifierAndDescriptorTexts)
{
    ApplicationDescriptor descriptor (false);
    descriptor.setVendor ("Zarn Tones");
    // The identifier is in lower case without spaces. Its last part still comes from the default
    // name here, and setting the name rebuilds it below.
    EXPECT_EQ (text (descriptor.getProductIdentifier()), "com.zarntones.myapplication");
    descriptor.setName ("Brannoch Amp Studio");
    EXPECT_EQ (text (descriptor.getProductIdentifier()), "com.zarntones.brannochampstudio");
    EXPECT_EQ (text (descriptor.getFullProductDescriptor()), "Brannoch Amp Studio v0.1.0 x86_64");

    // The setters that store only leave the derived texts alone.
    descriptor.setDescription ("Another");
    // With an empty internal name the getter answers with the name instead.
    descriptor.setInternalName ("");
    EXPECT_EQ (text (descriptor.getInternalName()), "Brannoch Amp Studio");
    descriptor.setInternalName ("Tessivar");
    EXPECT_EQ (text (descriptor.getInternalName()), "Tessivar");
    EXPECT_EQ (text (descriptor.getProductIdentifier()), "com.zarntones.brannochampstudio");

    // Equal although scheme, vendor, description and internal name differ, so none of these takes
    // part in the comparison.
    ApplicationDescriptor same (true);
    same.setName ("Brannoch Amp Studio");
    EXPECT_TRUE (descriptor == same);
    same.setId (164);
    EXPECT_FALSE (descriptor == same);
    // Makes the ids equal again, which leaves the case of the letters to decide the next
    // comparison.
    descriptor.setId (164);
    descriptor.setName ("brannoch amp studio");
    EXPECT_FALSE (descriptor == same) << "names compare exactly";
}

TEST (AudioApplicationDescriptor, BanksFolderFallbackIsMadeOncePerProcess)
{
    tessivar::test::TemporaryFolder folder;
    AudioApplicationDescriptor first (false);
    first.setVendor ("Zarn Tones");
    first.setName ("Tessivar");
    first.setProgramBanksFolder (File (String (folder.path().c_str())));
    EXPECT_EQ (text (first.getProgramBanksFolder().getFullPath()), folder.path());

    // A configured folder that does not exist gives the fallback. Nothing else in this test
    // program asks for it, so this is its first use.
    first.setProgramBanksFolder (File (String ((folder.path() + "/missing").c_str())));
    const File fallback = first.getProgramBanksFolder();
    // The expected path goes through File too, so the placeholder is resolved in the same way on
    // both sides.
    EXPECT_EQ (text (fallback.getFullPath()),
               text (File (String ("${documents}/Zarn Tones/Tessivar/Banks")).getFullPath()));

    // Vendor and name differ from those of the first descriptor, yet its path is expected: the
    // fallback is not worked out per object. A configured folder that exists still wins over it.
    AudioApplicationDescriptor second (true);
    second.setVendor ("Other");
    second.setName ("Product");
    EXPECT_EQ (text (second.getProgramBanksFolder().getFullPath()), text (fallback.getFullPath()));
    second.setProgramBanksFolder (File (String (folder.path().c_str())));
    EXPECT_EQ (text (second.getProgramBanksFolder().getFullPath()), folder.path());
}

TEST (AudioApplicationDescriptor, SettersStoreTheirValues)
{
    AudioApplicationDescriptor descriptor (false);
    // Each value differs from the default, so a setter that stored nothing would fail.
    descriptor.setNumInputChannels (1);
    descriptor.setNumOutputChannels (4);
    descriptor.setDoublePrecision (true);
    descriptor.setProgramBanksExtension ("bank");
    descriptor.setNumParameters (287);
    descriptor.setInternalId ("164");
    descriptor.setInternalVersion ("2.0.2");
    EXPECT_EQ (descriptor.getNumInputChannels(), 1);
    EXPECT_EQ (descriptor.getNumOutputChannels(), 4);
    EXPECT_TRUE (descriptor.isDoublePrecision());
    EXPECT_EQ (text (descriptor.getProgramBanksExtension()), "bank");
    EXPECT_EQ (descriptor.getNumParameters(), 287);
    EXPECT_EQ (text (descriptor.getInternalId()), "164");
    EXPECT_EQ (text (descriptor.getInternalVersion()), "2.0.2");

    // Reading through the base shows that the count is stored where code knowing only the base
    // class finds it.
    const ApplicationDescriptor& base = descriptor;
    EXPECT_EQ (base.getNumParameters(), 287);
}

} // namespace DescriptorTestFile
