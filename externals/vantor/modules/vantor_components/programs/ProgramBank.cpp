/*
 * Keeps a list of owned program copies in step with the bank's name and version, and converts the
 * whole bank to and from its JSON form. Programs enter the list through makeStampedCopy, so the
 * bank never shares a program object with its caller, and the setters re-stamp what is already
 * held. The default program is tracked by index, so adding, removing and sorting each adjust that
 * index themselves. Reading checks the name and the application before the list is replaced, then
 * builds each program from the prototype.
 */
#include "vantor_components/programs/ProgramBank.h"

#include <cassert>

namespace Vantor
{

const char* const ProgramBank::nameKey = "Name";
const char* const ProgramBank::applicationKey = "Application";
// The same text as nameKey, but looked up inside the nested application object. These strings are
// the stored format: changing one makes fromJSON miss that member in banks already written.
const char* const ProgramBank::applicationNameKey = "Name";
const char* const ProgramBank::applicationVendorKey = "Vendor";
const char* const ProgramBank::applicationVersionKey = "Version";
const char* const ProgramBank::attributesKey = "Attributes";
const char* const ProgramBank::readOnlyKey = "Read Only";
const char* const ProgramBank::versionKey = "Version";
const char* const ProgramBank::metadataKey = "Metadata";
const char* const ProgramBank::programsKey = "Programs";
const char* const ProgramBank::defaultProgramKey = "Default Program";

//==============================================================================
int ProgramBank::ProgramComparator::compare (Program* const& first, Program* const& second) const
{
    return first->getName().compareToIgnoreCase (second->getName());
}

bool ProgramBank::ProgramComparator::equals (Program* const& first, Program* const& second) const
{
    return first->getName().equalsIgnoreCase (second->getName());
}

//==============================================================================
namespace
{
// Uses no member of the bank, so it can run in the argument list of the delegating constructor,
// before any member is constructed.
Program makeDefaultPrototype (const ApplicationDescriptor* descriptor)
{
    if (descriptor == nullptr)
        return Program ("Default", 0, String());
    return Program ("Default", descriptor->getNumParameters(), descriptor->getInternalName());
}
} // namespace

ProgramBank::ProgramBank (const String& bankName, const ApplicationDescriptor* applicationDescriptor)
    : ProgramBank (bankName, makeDefaultPrototype (applicationDescriptor), applicationDescriptor)
{
}

ProgramBank::ProgramBank (const String& bankName, const Program& prototypeProgram,
                          const ApplicationDescriptor* applicationDescriptor)
    : name (bankName), version (applicationDescriptor != nullptr ? applicationDescriptor->getVersion() : 0),
      prototype (prototypeProgram), descriptor (applicationDescriptor)
{
    // Name and version are initialised by now, which stamping needs. The default index keeps its
    // initial 0 and so designates this copy.
    appendStampedCopy (prototype);
}

// The program pointers are not copied along with the other members: the body makes a new object
// for each one, so two banks never own the same program.
ProgramBank::ProgramBank (const ProgramBank& other)
    : name (other.name), version (other.version),
      programs (other.programs.getSize() > 0 ? other.programs.getSize() : 16), prototype (other.prototype),
      defaultProgramIndex (other.defaultProgramIndex), metadata (other.metadata), descriptor (other.descriptor),
      readOnly (other.readOnly)
{
    copyProgramsFrom (other);
}

ProgramBank& ProgramBank::operator= (const ProgramBank& other)
{
    // Without this test, clearing the list below would destroy the very programs about to be
    // copied.
    if (&other == this)
        return *this;
    // Name and version are assigned before the programs because makeStampedCopy reads them for
    // each copy. The read-only flag of the target is overwritten, not consulted.
    name = other.name;
    version = other.version;
    prototype = other.prototype;
    defaultProgramIndex = other.defaultProgramIndex;
    metadata = other.metadata;
    descriptor = other.descriptor;
    readOnly = other.readOnly;
    programs.clear();
    copyProgramsFrom (other);
    return *this;
}

ProgramBank::~ProgramBank() = default;

bool ProgramBank::operator== (const ProgramBank& other) const
{
    // Programs and version play no part: a bank "Lead" equals a bank "LEAD" whatever the two hold.
    return name.equalsIgnoreCase (other.name);
}

void ProgramBank::copyProgramsFrom (const ProgramBank& other)
{
    for (int i = 0; i < other.programs.getSize(); ++i)
        appendStampedCopy (*other.programs[i]);
}

// The caller takes ownership of the returned pointer; both callers hand it straight to the owning
// list.
Program* ProgramBank::makeStampedCopy (const Program& program) const
{
    Program* const copy = new Program (program);
    copy->setBankReference (name, version);
    return copy;
}

void ProgramBank::appendStampedCopy (const Program& program)
{
    programs.add (makeStampedCopy (program));
}

void ProgramBank::stampPrograms()
{
    for (int i = 0; i < programs.getSize(); ++i)
        programs[i]->setBankReference (name, version);
}

//==============================================================================
void ProgramBank::setName (const String& newName)
{
    if (readOnly)
        return;
    name = newName;
    // Each program holds its own bank reference, which would go on naming the old bank without
    // this pass.
    stampPrograms();
}

void ProgramBank::setVersion (int newVersion)
{
    if (readOnly)
        return;
    version = newVersion;
    stampPrograms();
}

Program& ProgramBank::getProgram (int index)
{
    // The assertion vanishes when NDEBUG is defined, so keeping the index in range is the caller's
    // duty.
    assert (index >= 0 && index < size());
    return *programs[index];
}

const Program& ProgramBank::getProgram (int index) const
{
    assert (index >= 0 && index < size());
    return *programs[index];
}

void ProgramBank::addProgram (const Program& program, bool makeDefault)
{
    // A null name gives -1 here, so such a program is appended and never replaces another.
    const int existing = getProgramIndex (program.getName());
    if (existing < 0)
    {
        appendStampedCopy (program);
        if (makeDefault)
            defaultProgramIndex = programs.getSize() - 1;
        return;
    }

    // Replacing in place moves no other program, so a default index set earlier still fits when
    // makeDefault is false.
    programs.set (existing, makeStampedCopy (program));
    if (makeDefault)
        defaultProgramIndex = existing;
}

int ProgramBank::removeProgram (int index)
{
    assert (index >= 0 && index < size());
    // Repeats the asserted range for builds without assertions: a bad index removes nothing and
    // the default index is returned unchanged.
    if (index < 0 || index >= size())
        return defaultProgramIndex;

    programs.remove (index);
    // With programs A, B, C and default 2, removing index 2 makes the default 1, which is B. With
    // default 0, removing index 0 leaves 0, which then designates the former second program, or
    // none when the list is now empty.
    if (index == defaultProgramIndex)
    {
        if (defaultProgramIndex != 0)
            --defaultProgramIndex;
    }
    else if (index < defaultProgramIndex)
    {
        // The default program itself has moved one place down. With default 2, removing index 0
        // gives 1, still the same program.
        --defaultProgramIndex;
    }
    return defaultProgramIndex;
}

void ProgramBank::removeDefaultProgram()
{
    if (hasDefaultProgram())
        removeProgram (defaultProgramIndex);
}

Program& ProgramBank::getDefaultProgram()
{
    return getProgram (defaultProgramIndex);
}

const Program& ProgramBank::getDefaultProgram() const
{
    return getProgram (defaultProgramIndex);
}

int ProgramBank::getProgramIndex (const String& programName) const
{
    if (programName.isNull())
        return -1;
    for (int i = 0; i < programs.getSize(); ++i)
        if (programs[i]->getName().equalsIgnoreCase (programName))
            return i;
    return -1;
}

bool ProgramBank::containsProgram (const String& programName) const
{
    return getProgramIndex (programName) >= 0;
}

void ProgramBank::sortProgramsByName()
{
    // Sorting moves the pointers but not the programs, so the pointer taken here still identifies
    // the default afterwards. With C, A, B and default 0, the order becomes A, B, C and the
    // default 2.
    Program* const defaultProgram = hasDefaultProgram() ? programs[defaultProgramIndex] : nullptr;
    // With fewer than two programs there is nothing to order, and an empty list would pass -1 as
    // its upper bound.
    if (programs.getSize() >= 2)
        programs.sort (ProgramComparator::getInstance(), 0, programs.getSize() - 1, true);
    defaultProgramIndex = defaultProgram != nullptr ? programs.indexOf (defaultProgram) : -1;
}

//==============================================================================
void ProgramBank::toJSON (Variant& object) const
{
    // An object passed in keeps its other members; only the bank's own are set.
    if (!object.isObject())
        object = Variant (Variant::Type::Object);
    NamedVariantSet& members = object.objectValue();

    members.set (nameKey, Variant (name));

    Variant application (Variant::Type::Object);
    NamedVariantSet& applicationMembers = application.objectValue();
    if (descriptor != nullptr)
    {
        applicationMembers.set (applicationNameKey, Variant (descriptor->getInternalName()));
        applicationMembers.set (applicationVendorKey, Variant (descriptor->getVendor()));
        applicationMembers.set (applicationVersionKey, Variant (descriptor->getVersionAsString (false)));
    }
    else
    {
        // The three members are written without a descriptor too, so the application object has
        // the same shape in both cases. fromJSON accepts only a string as the application name.
        applicationMembers.set (applicationNameKey, Variant());
        applicationMembers.set (applicationVendorKey, Variant());
        applicationMembers.set (applicationVersionKey, Variant());
    }
    members.set (applicationKey, std::move (application));

    Variant attributes (Variant::Type::Object);
    attributes.objectValue().set (readOnlyKey, Variant (readOnly));
    attributes.objectValue().set (versionKey, Variant (static_cast<int> (version)));
    members.set (attributesKey, std::move (attributes));

    // Leaving the member out stands for no metadata, which fromJSON accepts as valid.
    if (metadata.size() > 0)
    {
        Variant metadataObject (Variant::Type::Object);
        for (const auto& entry : metadata)
            metadataObject.objectValue().set (entry.getKey(), entry.getValue());
        members.set (metadataKey, std::move (metadataObject));
    }

    Variant programArray (Variant::Type::Array);
    for (int i = 0; i < programs.getSize(); ++i)
    {
        Variant programObject (Variant::Type::Object);
        programs[i]->toJSON (programObject);
        programArray.arrayValue().add (programObject);
    }
    members.set (programsKey, std::move (programArray));

    members.set (defaultProgramKey, Variant (static_cast<int> (defaultProgramIndex)));
}

Result ProgramBank::fromJSON (const Variant& json, const Program::BackwardCompatibilityHandler* handler)
{
    if (!json.isObject())
        return Result::failure ("JSON root is not an Object.");
    const NamedVariantSet& members = json.objectValue();

    const Variant& storedName = members.get (nameKey);
    if (!storedName.isString())
        return Result::failure ("Program Bank Name not valid.");

    const Variant& application = members.get (applicationKey);
    if (!application.isObject())
        return Result::failure ("Application object not present.");

    const Variant& applicationName = application.objectValue().get (applicationNameKey);
    if (!applicationName.isString())
        return Result::failure ("Application name not valid.");
    // Compared exactly, unlike bank and program names, where letter case is ignored. A bank
    // without a descriptor refuses every file.
    if (descriptor == nullptr || !applicationName.stringValue().equals (descriptor->getInternalName()))
        return Result::failure ("Application name doesn't match.");

    // Held aside until all checks have passed, whereas the read-only flag is taken at once.
    // Without usable attributes the version becomes 0 and the flag stays as it was.
    int fileVersion = 0;
    const Variant& attributes = members.get (attributesKey);
    if (attributes.isObject())
    {
        const Variant& storedReadOnly = attributes.objectValue().get (readOnlyKey);
        if (storedReadOnly.isBoolean())
            readOnly = storedReadOnly.boolValue();
        const Variant& storedVersion = attributes.objectValue().get (versionKey);
        fileVersion = storedVersion.isInteger() ? storedVersion.intValue() : 0;
    }

    const Variant& storedMetadata = members.get (metadataKey);
    if (!storedMetadata.isNull())
    {
        if (!storedMetadata.isObject())
            return Result::failure ("Metadata object not valid.");
        const NamedVariantSet& metadataMembers = storedMetadata.objectValue();
        for (int i = 0; i < metadataMembers.size(); ++i)
            if (!metadataMembers.getNameAt (i).isNull())
                metadata.put (metadataMembers.getNameAt (i), metadataMembers.getVariantAt (i));
    }

    const Variant& storedPrograms = members.get (programsKey);
    if (!storedPrograms.isNull() && !storedPrograms.isArray())
        return Result::failure ("Error parsing programs array.");

    // The last check has passed, so nothing below returns a failure. Name and version must be set
    // before the loop, since every program read is stamped with them.
    name = storedName.stringValue();
    version = fileVersion;
    programs.clear();

    if (storedPrograms.isNull() || storedPrograms.arrayValue().getSize() == 0)
    {
        defaultProgramIndex = -1;
        return Result::success();
    }

    const Array<Variant>& elements = storedPrograms.arrayValue();
    for (int i = 0; i < elements.getSize(); ++i)
    {
        const Variant& element = elements[i];
        // An element that is no object or has no name is skipped, and reading goes on with the
        // next one.
        if (!element.isObject() || !element.objectValue().contains (Program::nameKey))
            continue;
        // A fresh copy of the prototype for each element keeps the values of one program from
        // carrying over into the next.
        Program program (prototype);
        // Appends without looking for an equal name, unlike addProgram. When a file lists a name
        // twice both are kept, and getProgramIndex finds the first.
        if (program.fromJSON (element, handler).isOk())
            appendStampedCopy (program);
    }

    // A damaged file must not leave an index that designates no program where there are some.
    const Variant& storedDefault = members.get (defaultProgramKey);
    const int storedIndex = storedDefault.isInteger() ? storedDefault.intValue() : 0;
    // With three programs a stored 2 is kept, while 3 or -1 gives 0.
    defaultProgramIndex = storedIndex >= 0 && storedIndex < programs.getSize() ? storedIndex : 0;
    return Result::success();
}

} // namespace Vantor
