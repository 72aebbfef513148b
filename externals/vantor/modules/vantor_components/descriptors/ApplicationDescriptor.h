#pragma once

#include "vantor_core/text/String.h"

namespace Vantor
{

/** Which application a piece of data belongs to: product id and version, name, vendor, the
    derived product identifier and display texts.

    The version is one encoded integer in one of two schemes, fixed at construction:
    - three parts: major * 10000 + minor * 100 + patch; short text "major.minor.patch", long text
      the short text + ".0";
    - four parts: a * 1000 + b * 100 + c * 10 + d; short text "a.b.c", long text "a.b.c.d".
    The default version 100 reads "0.1.0" in both.

    The derived texts (product identifier, version texts, full product descriptor) are set to
    their defaults by the constructor and recomputed only by setName, setVendor and setVersion:
    the default full product descriptor lacks the architecture a recomputed one ends with. */
class ApplicationDescriptor
{
public:
    /** The default values; threePartVersionScheme selects the version scheme for good. */
    explicit ApplicationDescriptor (bool threePartVersionScheme);
    virtual ~ApplicationDescriptor();

    ApplicationDescriptor (const ApplicationDescriptor&) = default;
    ApplicationDescriptor& operator= (const ApplicationDescriptor&) = default;

    /** Equal ids and equal names. */
    virtual bool operator== (const ApplicationDescriptor& other) const;

    virtual int getId() const;
    virtual int getVersion() const;
    virtual int getNumParameters() const;
    virtual const String& getName() const;
    /** The internal name, or the name when the internal name is null or empty. */
    virtual const String& getInternalName() const;
    virtual const String& getDescription() const;
    virtual const String& getVendor() const;
    virtual const String& getSite() const;
    virtual const String& getEmail() const;
    /** "com." + vendor + "." + name, without blanks, in lower case. */
    virtual const String& getProductIdentifier() const;
    /** name + " v" + short version text + " " + architecture. */
    virtual const String& getFullProductDescriptor() const;
    /** The long version text when longForm is true, else the short one. */
    virtual const String& getVersionAsString (bool longForm) const;
    virtual const String& getInformations() const;
    virtual const String& getInternalId() const;
    virtual const String& getInternalVersion() const;

    virtual void setId (int newId);
    /** Stores the version, then recomputes the version texts and the full product descriptor. */
    virtual void setVersion (int newVersion);
    virtual void setNumParameters (int newNumParameters);
    /** Stores the name, then recomputes the product identifier and the full product descriptor. */
    virtual void setName (const String& newName);
    virtual void setInternalName (const String& newInternalName);
    virtual void setDescription (const String& newDescription);
    /** Stores the vendor, then recomputes the product identifier. */
    virtual void setVendor (const String& newVendor);
    virtual void setSite (const String& newSite);
    virtual void setEmail (const String& newEmail);
    virtual void setInformations (const String& newInformations);
    virtual void setInternalId (const String& newInternalId);
    virtual void setInternalVersion (const String& newInternalVersion);

    /** Reads a dotted version ("2.0.2") in this descriptor's scheme and gives it to setVersion.
        Leading and trailing dots are ignored. Three parts: the first number counts 10000, the
        second 100, every further one 1. Four parts: 1000, 100, 10 and 1 in turn; a fifth and later
        number count nothing. */
    virtual void setVersionFromString (const String& text);

    /** True for the three-part scheme. */
    bool usesThreePartVersionScheme() const noexcept { return threePartVersionScheme; }

    /** The texts of a version in a scheme: {short, long}. */
    static String getShortVersionText (int version, bool threePartScheme);
    static String getLongVersionText (int version, bool threePartScheme);

    /** "com." + vendor + "." + name, every blank removed, then lower case. */
    static String makeProductIdentifier (const String& vendor, const String& name);

private:
    void updateVersionTexts();
    void updateFullProductDescriptor();

    int id = 0;
    int version = 100;
    int numParameters = 0;
    String name;
    String internalName;
    String description;
    String vendor;
    String site;
    String email;
    String productIdentifier;
    String shortVersionText;
    String longVersionText;
    String fullProductDescriptor;
    String informations;
    String architecture;
    String internalId;
    String internalVersion;
    bool threePartVersionScheme;
};

} // namespace Vantor
