/*
 * Holds the identity of one application as stored fields, together with texts built from them. The
 * setters for name, vendor and version rebuild the dependent texts at once, so the getters only
 * hand out references and format nothing. A dotted version text is folded into one integer by
 * setVersionFromString, passed to setVersion, and rendered back into the short and long texts. The
 * full product descriptor comes last in that chain because it embeds the short version text.
 */
#include "vantor_components/descriptors/ApplicationDescriptor.h"

#include "vantor_core/text/StringTokenizer.h"

namespace Vantor
{

namespace
{
const char* const defaultName = "My Application";
const char* const defaultVendor = "Vantor Amps";
} // namespace

// The version texts are literals here, not computed, so they have to agree with the in-class
// default version of 100: changing one means changing the others. The product identifier is built
// from the constants rather than from the members, so it does not depend on the order in which
// members are initialised.
ApplicationDescriptor::ApplicationDescriptor (bool threePartScheme)
    : name (defaultName), internalName (""), description ("My Application Description"), vendor (defaultVendor),
      site ("https://www.vantoramps.example"), email ("contact@vantoramps.example"),
      productIdentifier (makeProductIdentifier (defaultVendor, defaultName)), shortVersionText ("0.1.0"),
      longVersionText ("0.1.0.0"), fullProductDescriptor ("My Application v0.1.0"), informations (""),
      architecture ("x86_64"), internalId ("0"), internalVersion ("0.0.0"), threePartVersionScheme (threePartScheme)
{
}

ApplicationDescriptor::~ApplicationDescriptor() = default;

bool ApplicationDescriptor::operator== (const ApplicationDescriptor& other) const
{
    // Both sides go through virtual getters, so a subclass that overrides getId or getName also
    // changes equality. Two versions of one application compare equal.
    return getId() == other.getId() && getName() == other.getName();
}

//==============================================================================
int ApplicationDescriptor::getId() const
{
    return id;
}

int ApplicationDescriptor::getVersion() const
{
    return version;
}

int ApplicationDescriptor::getNumParameters() const
{
    return numParameters;
}

const String& ApplicationDescriptor::getName() const
{
    return name;
}

const String& ApplicationDescriptor::getInternalName() const
{
    // Decided at each call, so a later setName shows through here for as long as no internal name
    // is set.
    return internalName.isNullOrEmpty() ? name : internalName;
}

const String& ApplicationDescriptor::getDescription() const
{
    return description;
}

const String& ApplicationDescriptor::getVendor() const
{
    return vendor;
}

const String& ApplicationDescriptor::getSite() const
{
    return site;
}

const String& ApplicationDescriptor::getEmail() const
{
    return email;
}

const String& ApplicationDescriptor::getProductIdentifier() const
{
    return productIdentifier;
}

const String& ApplicationDescriptor::getFullProductDescriptor() const
{
    return fullProductDescriptor;
}

const String& ApplicationDescriptor::getVersionAsString (bool longForm) const
{
    return longForm ? longVersionText : shortVersionText;
}

const String& ApplicationDescriptor::getInformations() const
{
    return informations;
}

const String& ApplicationDescriptor::getInternalId() const
{
    return internalId;
}

const String& ApplicationDescriptor::getInternalVersion() const
{
    return internalVersion;
}

//==============================================================================
void ApplicationDescriptor::setId (int newId)
{
    id = newId;
}

void ApplicationDescriptor::setVersion (int newVersion)
{
    version = newVersion;
    // The texts must be renewed before the full product descriptor, which reads shortVersionText;
    // the other way round it would show the previous version.
    updateVersionTexts();
    updateFullProductDescriptor();
}

void ApplicationDescriptor::setNumParameters (int newNumParameters)
{
    numParameters = newNumParameters;
}

void ApplicationDescriptor::setName (const String& newName)
{
    name = newName;
    productIdentifier = makeProductIdentifier (vendor, name);
    updateFullProductDescriptor();
}

void ApplicationDescriptor::setInternalName (const String& newInternalName)
{
    internalName = newInternalName;
}

void ApplicationDescriptor::setDescription (const String& newDescription)
{
    description = newDescription;
}

void ApplicationDescriptor::setVendor (const String& newVendor)
{
    vendor = newVendor;
    // The full product descriptor contains no vendor and needs no rebuild here.
    productIdentifier = makeProductIdentifier (vendor, name);
}

void ApplicationDescriptor::setSite (const String& newSite)
{
    site = newSite;
}

void ApplicationDescriptor::setEmail (const String& newEmail)
{
    email = newEmail;
}

void ApplicationDescriptor::setInformations (const String& newInformations)
{
    informations = newInformations;
}

void ApplicationDescriptor::setInternalId (const String& newInternalId)
{
    internalId = newInternalId;
}

void ApplicationDescriptor::setInternalVersion (const String& newInternalVersion)
{
    internalVersion = newInternalVersion;
}

// Adds up the weighted numbers in one pass. "2.0.2" gives 2 * 10000 + 0 * 100 + 2 = 20002 with
// three parts, and 2000 + 0 + 20 = 2020 with four. A text without tokens sets version 0.
void ApplicationDescriptor::setVersionFromString (const String& text)
{
    static const int threePartWeights[] = { 10000, 100 };
    static const int fourPartWeights[] = { 1000, 100, 10, 1 };

    int sum = 0;
    int position = 0;
    StringTokenizer tokenizer (text, '.', false);
    while (tokenizer.hasMoreTokens())
    {
        const int number = tokenizer.nextToken().toInteger();
        if (threePartVersionScheme)
            sum += number * (position < 2 ? threePartWeights[position] : 1);
        else if (position < 4)
            sum += number * fourPartWeights[position];
        ++position;
    }
    setVersion (sum);
}

//==============================================================================
String ApplicationDescriptor::getShortVersionText (int v, bool threePartScheme)
{
    // Undoes the weights by division and remainder: 12345 gives 1, 2345 / 100 = 23 and 45, so
    // "1.23.45". Numbers after the first read back unchanged only within 0 to 99.
    if (threePartScheme)
        return String (v / 10000, "%i") + "." + String ((v % 10000) / 100, "%i") + "." + String (v % 100, "%i");
    // 1234 gives "1.2.3"; the last digit appears only in the long text. Numbers after the first
    // have one decimal digit each.
    return String (v / 1000, "%i") + "." + String ((v % 1000) / 100, "%i") + "." + String ((v % 100) / 10, "%i");
}

String ApplicationDescriptor::getLongVersionText (int v, bool threePartScheme)
{
    const String last = threePartScheme ? String ("0") : String (v % 10, "%i");
    return getShortVersionText (v, threePartScheme) + "." + last;
}

String ApplicationDescriptor::makeProductIdentifier (const String& vendorName, const String& productName)
{
    const String joined = String ("com.") + vendorName + "." + productName;
    // Vendor "My Co" and name "Big Amp" give "com.myco.bigamp". Only blanks are removed; other
    // punctuation stays.
    return joined.replaceAll (" ", "").toLowerCase();
}

void ApplicationDescriptor::updateVersionTexts()
{
    shortVersionText = getShortVersionText (version, threePartVersionScheme);
    longVersionText = getLongVersionText (version, threePartVersionScheme);
}

void ApplicationDescriptor::updateFullProductDescriptor()
{
    fullProductDescriptor = name + " v" + shortVersionText + " " + architecture;
}

} // namespace Vantor
