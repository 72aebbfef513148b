/*
 * Builds the configuration a service client starts from and answers the service code's questions
 * on the plug-in side. The free function picks the base address, letting a text file in the user's
 * documents replace the built-in one after an address check, and adds the product's storage paths.
 * The class returns that configuration, lends out the shared account service, and answers the
 * program operations with fixed results that leave their arguments unread.
 */
#include "SwapfieldPluginImpl/SwapfieldPluginImpl.h"

#include "usage_reporting/LocalAccountIdentityService.h"
#include "utils/OutsideText.h"
#include "utils/SwapfieldServiceFolder.h"

#include "SwapfieldServiceAddresses.h"

namespace
{

// Built during static initialisation, so makeSwapfieldClientConfig must not run from another
// file's static initialiser, where this string may not exist yet.
const std::string PRODUCT_RELATIVE_SUBFOLDER = std::string ("Zarn/Velmora/") + "Brannoch";

/** True for an address the account token may be sent to: a web address whose scheme is https, or http to this
    machine (127.0.0.1 or localhost, with an optional port). */
bool isAcceptableServiceAddress (const juce::String& text)
{
    if (!juce::URL::isProbablyAWebsiteURL (text))
        return false;
    if (text.startsWithIgnoreCase ("https://"))
        return true;
    // The website test above also passes text with no scheme or with ftp, which is turned away
    // here.
    if (!text.startsWithIgnoreCase ("http://"))
        return false;
    const juce::String rest = text.substring (7);
    const juce::String authority =
        rest.substring (0, rest.indexOfAnyOf ("/?#") < 0 ? rest.length() : rest.indexOfAnyOf ("/?#"));
    const juce::String host = authority.upToFirstOccurrenceOf (":", false, false);
    const juce::String port = authority.fromFirstOccurrenceOf (":", false, false);
    const bool portOk = !authority.containsChar (':') || (port.isNotEmpty() && port.containsOnly ("0123456789"));
    return (host == "127.0.0.1" || host.equalsIgnoreCase ("localhost")) && portOk;
}

} // namespace

SwapfieldClient::Config makeSwapfieldClientConfig()
{
    juce::String baseUrl (SwapfieldServiceAddresses::base);
    const juce::File overrideFile = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)
                                        .getChildFile (PRODUCT_RELATIVE_SUBFOLDER + "/swapfield_service_url.txt");
    if (overrideFile.existsAsFile())
    {
        // Read as loadFileAsString reads it (UTF-16 with a byte-order mark, else UTF-8), once UTF-8 bytes are
        // known to be well-formed: JUCE reads past the end of a cut-off character. Used as it stands, untrimmed.
        // Nothing is logged.
        juce::MemoryBlock bytes;
        // Stays empty when the file can't be read, is too large or is malformed; empty text fails
        // the address check below.
        juce::String text;
        // The size limit keeps the cast to int below in range.
        if (overrideFile.loadFileAsData (bytes) && bytes.getSize() < (1u << 30))
        {
            const auto* data = static_cast<const char*> (bytes.getData());
            // A byte-order mark takes two bytes, so the size is tested before they are read.
            const bool utf16 = bytes.getSize() >= 2 && (juce::CharPointer_UTF16::isByteOrderMarkBigEndian (data) ||
                                                        juce::CharPointer_UTF16::isByteOrderMarkLittleEndian (data));
            if (utf16 || OutsideText::isValidUtf8 (data, bytes.getSize()))
                text = juce::String::createStringFromData (data, static_cast<int> (bytes.getSize()));
        }
        // Once the file exists the base address is out of play: rejected text leads to the
        // alternative one.
        baseUrl = isAcceptableServiceAddress (text) ? text : juce::String (SwapfieldServiceAddresses::alternative);
    }

    const juce::String folder = SwapfieldServiceFolder::dataFolder().getFullPathName();
    return SwapfieldClient::Config ("velmora_brannoch", baseUrl, "Tessivar", "2.0.0", "2.0.0",
                                    juce::File (folder + "/Zarn/Velmora/" + "Brannoch" + "/.sf"),
                                    juce::File (folder + "/Zarn/Velmora/" + "Brannoch" + "/.dbsf"),
                                    SwapfieldServiceFolder::dataFolder()
                                        .getChildFile ("Zarn")
                                        .getChildFile ("Velmora")
                                        .getChildFile ("Brannoch")
                                        .getChildFile ("img_cache"));
}

//==============================================================================
SwapfieldPluginImpl::SwapfieldPluginImpl (TessivarAudioProcessor& processor)
    : mProcessor (processor), mAccountService (LocalAccountIdentityService::getInstance())
{
}

SwapfieldPluginImpl::~SwapfieldPluginImpl() = default;

SwapfieldClient::Config SwapfieldPluginImpl::getSwapfieldClientConfig() const
{
    return makeSwapfieldClientConfig();
}

// The pointer is borrowed from this object's share, so a caller must not delete it or keep it
// beyond the service's life.
AccountIdentityService* SwapfieldPluginImpl::getAccountIdentityService()
{
    return mAccountService.get();
}

std::optional<std::uint8_t> SwapfieldPluginImpl::getEntityType (const ProgramInterface&) const
{
    return std::nullopt;
}

std::string SwapfieldPluginImpl::getPresetName (const ProgramInterface&) const
{
    return {};
}

// The object is empty but not null, and its reference count starts at zero: the caller must put it
// in a var or a reference-counted pointer, or it leaks.
juce::DynamicObject* SwapfieldPluginImpl::getPresetMetadata (const ProgramInterface&) const
{
    return new juce::DynamicObject();
}

std::optional<juce::MemoryBlock> SwapfieldPluginImpl::dumpProgramToMemoryBlock (const ProgramInterface&) const
{
    return std::nullopt;
}

// Null is the normal answer here, so callers must test it before use.
std::shared_ptr<SwapfieldPluginInterface::ProgramInterface>
SwapfieldPluginImpl::loadProgramFromMemoryBlock (const juce::MemoryBlock&, std::string)
{
    return nullptr;
}

juce::Result SwapfieldPluginImpl::saveProgramIntoFolder (const ProgramInterface&, std::string, std::string, std::string)
{
    return juce::Result::fail ("NOT SUPPORTED!");
}

// Fails just as the save itself does, so asking first and saving directly agree.
juce::Result SwapfieldPluginImpl::canSaveProgramIntoFolder (std::string, std::string, std::string)
{
    return juce::Result::fail ("NOT SUPPORTED!");
}

std::vector<std::string> SwapfieldPluginImpl::getExistingFolderChoices (std::string) const
{
    return {};
}

std::string SwapfieldPluginImpl::getMetadataText (const juce::var&, std::string) const
{
    return {};
}

bool SwapfieldPluginImpl::isViewInListMode() const
{
    return false;
}

// Drops the value, so isViewInListMode still answers false after a call with true.
void SwapfieldPluginImpl::setViewInListMode (bool) {}
