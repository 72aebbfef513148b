/*
 * Turns a parameter and metadata store into a preset that knows whether it was edited and can
 * travel through JSON. Edits enter through the overridden setters, which compare with the stored
 * value, mark the program modified and store; the read-only flag blocks the name and default
 * setters but not value changes. Reading takes another path: fromJSON writes the fields and
 * parameters directly, so neither the read-only flag nor subclass overrides interfere, and clears
 * the modified flag at the end. Copying is split between the base class, which copies parameters
 * and metadata, and copyStateFrom, which copies the rest.
 */
#include "vantor_components/programs/Program.h"

#include <algorithm>
#include <cmath>

namespace Vantor
{

// toJSON and fromJSON share these member names, so changing one text stops existing files from
// being matched under it. On reading, only "Name" and "Parameters" are required.
const char* const Program::modelKey = "Model";
const char* const Program::nameKey = "Name";
const char* const Program::attributesKey = "Attributes";
const char* const Program::readOnlyKey = "Read Only";
const char* const Program::copyableKey = "Copyable";
const char* const Program::bankKey = "Bank";
const char* const Program::versionKey = "Version";
const char* const Program::parametersKey = "Parameters";
const char* const Program::metadataKey = "Metadata";

//==============================================================================
Program::Program (const String& programName, int numParameters, const String& programModel)
    : ParametricComponent (numParameters, 0.5f), model (programModel), name (programName)
{
}

Program::Program (const Program& other) : ParametricComponent (other)
{
    copyStateFrom (other);
}

Program& Program::operator= (const Program& other)
{
    // Without this test, assigning a program to itself would reach clearModified in copyStateFrom
    // and lose the record of unsaved edits.
    if (&other == this)
        return *this;
    ParametricComponent::operator= (other);
    copyStateFrom (other);
    return *this;
}

Program::~Program() = default;

void Program::copyStateFrom (const Program& other)
{
    model = other.model;
    name = other.name;
    // The one piece of state that is not taken from the source: even a copy of a modified program
    // starts unmodified.
    clearModified();
    readOnly = other.readOnly;
    temporary = other.temporary;
    copyable = other.copyable;
    bankName = other.bankName;
    bankVersion = other.bankVersion;
}

Program Program::buildFromPrototype (const String& newName, const Program& prototype)
{
    // Read only must be cleared before setCurrentParametersAsDefaultValue, which returns early on
    // a read-only program; a read-only prototype would otherwise pass its old defaults on.
    // Example: a prototype with value 0.8 and default 0.5 yields a program with both at 0.8, so a
    // later reset returns to 0.8.
    Program program (prototype);
    program.readOnly = false;
    program.temporary = false;
    program.copyable = true;
    program.name = newName;
    program.setCurrentParametersAsDefaultValue();
    return program;
}

Program Program::buildFromPrototypeForBank (const String& newName, const Program& prototype, const String& newBankName,
                                            int newBankVersion)
{
    Program program (buildFromPrototype (newName, prototype));
    program.setBankReference (newBankName, newBankVersion);
    return program;
}

//==============================================================================
void Program::setName (const String& newName)
{
    if (!readOnly)
        name = newName;
}

void Program::setBankReference (const String& newBankName, int newBankVersion)
{
    // Not guarded by the read-only flag, so a bank can stamp its read-only programs too.
    bankName = newBankName;
    bankVersion = newBankVersion;
}

//==============================================================================
void Program::setParameterValue (int index, float value)
{
    // A value that is not finite is refused before anything happens: nothing is stored and the
    // program does not count as modified.
    if (!isValidIndex (index) || !std::isfinite (value))
        return;
    // The comparison has to precede the store, which overwrites the old value. With 0.5 stored,
    // setting 0.5 leaves the flag as it was, while setting 0.6 raises it.
    const float stored = parameters[index]->getValue();
    if (stored != value || std::isnan (stored))
        markAsModified();
    ParametricComponent::setParameterValue (index, value);
}

void Program::setParameterValue (const String& parameterName, float value)
{
    // The qualified call below skips virtual dispatch: a subclass that overrides only the index
    // overload does not see changes made by name.
    const int index = getParameterIndex (parameterName);
    if (index >= 0)
        Program::setParameterValue (index, value);
}

void Program::setParameterDefaultValue (int index, float value)
{
    if (!readOnly)
        ParametricComponent::setParameterDefaultValue (index, value);
}

void Program::setParameterDefaultValue (const String& parameterName, float value)
{
    if (!readOnly)
        ParametricComponent::setParameterDefaultValue (parameterName, value);
}

void Program::setMetadataValue (const String& metadataName, const Variant& value)
{
    // Changes the entry in place, so its default and flags stay. An unknown name and an equal
    // value both end here without touching the modified flag.
    Metadata* const entry = findMetadata (metadataName);
    if (entry == nullptr || !(entry->value != value))
        return;
    entry->value = value;
    markAsModified();
}

void Program::setMetadataDefaultValue (const String& metadataName, const Variant& value)
{
    if (!readOnly)
        ParametricComponent::setMetadataDefaultValue (metadataName, value);
}

void Program::resetParametersToDefaultValue (bool notify)
{
    // The clearing must come last: with notify, the restored values pass through the virtual
    // setters, which can mark the program modified. Read only does not prevent a reset, since it
    // changes values and not defaults.
    ParametricComponent::resetParametersToDefaultValue (notify);
    clearModified();
}

void Program::setCurrentParametersAsDefaultValue()
{
    // The early return also leaves the modified flag as it is, because the values may still differ
    // from the defaults.
    if (readOnly)
        return;
    ParametricComponent::setCurrentParametersAsDefaultValue();
    clearModified();
}

void Program::copySettingsFrom (const Program& other)
{
    for (int i = 0; i < other.getNumParameters(); ++i)
    {
        // The name test keeps an overriding setter from being called for names this program lacks.
        // When the other program has two parameters of one name, both values go to the first match
        // here, so the later one remains.
        const Parameter& parameter = other.getParameter (i);
        if (getParameterIndex (parameter.getName()) >= 0)
            setParameterValue (parameter.getName(), parameter.getValue());
    }

    for (const auto& entry : other.getMetadata())
        if (containsMetadata (entry.getKey()))
            setMetadataValue (entry.getKey(), entry.getValue().value);
}

//==============================================================================
void Program::toJSON (Variant& object) const
{
    if (!object.isObject())
        object = Variant (Variant::Type::Object);
    NamedVariantSet& members = object.objectValue();

    members.set (modelKey, model.isNull() ? Variant() : Variant (model));
    members.set (nameKey, Variant (name));

    Variant attributes (Variant::Type::Object);
    NamedVariantSet& attributeMembers = attributes.objectValue();
    attributeMembers.set (readOnlyKey, Variant (readOnly));
    attributeMembers.set (copyableKey, Variant (copyable));
    attributeMembers.set (bankKey, bankName.isNull() ? Variant() : Variant (bankName));
    attributeMembers.set (versionKey, Variant (static_cast<int> (bankVersion)));
    members.set (attributesKey, std::move (attributes));

    Variant parameterArray (Variant::Type::Array);
    Array<Variant>& elements = parameterArray.arrayValue();
    for (int i = 0; i < getNumParameters(); ++i)
    {
        const Parameter& parameter = getParameter (i);
        // Leaving out an element moves the later ones forward in the array, which is harmless
        // because reading matches by name.
        if ((parameter.getDescriptor().flags & notStoredFlag) != 0)
            continue;
        Variant element (Variant::Type::Object);
        element.objectValue().set (parameter.getName(), Variant (static_cast<double> (parameter.getValue())));
        elements.add (element);
    }
    members.set (parametersKey, std::move (parameterArray));

    // The test counts flagged entries too: a program whose entries are all flagged notStoredFlag
    // writes an empty object.
    if (metadata.size() > 0)
    {
        Variant metadataObject (Variant::Type::Object);
        NamedVariantSet& metadataMembers = metadataObject.objectValue();
        for (const auto& entry : metadata)
            if ((entry.getValue().flags & notStoredFlag) == 0)
                metadataMembers.set (entry.getKey(), entry.getValue().value);
        members.set (metadataKey, std::move (metadataObject));
    }
}

Result Program::fromJSON (const Variant& json, const BackwardCompatibilityHandler* handler)
{
    if (!json.isObject())
        return Result::failure ("JSON root is not an Object.");
    const NamedVariantSet& members = json.objectValue();

    // Checked before anything is assigned, but taken over only once the parameters array has
    // proved valid, so a failure there keeps the old name.
    const Variant& storedName = members.get (nameKey);
    if (!storedName.isString())
        return Result::failure ("Program Name not valid.");

    const Variant& storedModel = members.get (modelKey);
    if (storedModel.isString())
        model = storedModel.stringValue();

    const Variant& attributes = members.get (attributesKey);
    if (attributes.isObject())
    {
        const NamedVariantSet& attributeMembers = attributes.objectValue();
        const Variant& storedReadOnly = attributeMembers.get (readOnlyKey);
        // A missing or mistyped flag falls back to the state of a new program, not to the current
        // one.
        readOnly = storedReadOnly.isBoolean() ? storedReadOnly.boolValue() : false;
        const Variant& storedCopyable = attributeMembers.get (copyableKey);
        copyable = storedCopyable.isBoolean() ? storedCopyable.boolValue() : true;
        const Variant& storedBank = attributeMembers.get (bankKey);
        if (storedBank.isString())
            bankName = storedBank.stringValue();
        const Variant& storedVersion = attributeMembers.get (versionKey);
        bankVersion = storedVersion.isInteger() ? storedVersion.intValue() : 0;
    }

    const Variant& storedParameters = members.get (parametersKey);
    if (!storedParameters.isArray())
        return Result::failure ("Parameters array not valid.");
    // Assigned directly because setName would ignore the name if the attributes just read made the
    // program read only.
    name = storedName.stringValue();

    const Array<Variant>& elements = storedParameters.arrayValue();
    for (int i = 0; i < elements.getSize(); ++i)
    {
        const Variant& element = elements[i];
        if (!element.isObject() || element.objectValue().size() == 0)
            continue;
        // Only the first member of an element counts: { "A" : 0.2, "B" : 0.7 } supplies A alone.
        const String& parameterName = element.objectValue().getNameAt (0);
        const Variant& storedValue = element.objectValue().getVariantAt (0);
        if (parameterName.isNull() || !storedValue.isNumeric())
            continue;

        // Values come from files: a damaged one must not reach the modules, which index tables
        // with them. Non-finite values keep the prior value; the rest is clamped to 0..1.
        const double number = storedValue.numericValue<double>();
        if (!std::isfinite (number))
            continue;
        // Clamping happens in double, before narrowing, so a huge number such as 1e300 becomes 1
        // instead of exceeding the range of float.
        const float value = static_cast<float> (std::clamp (number, 0.0, 1.0));

        const int index = getParameterIndex (parameterName);
        if (index >= 0)
        {
            // Written past the virtual setters, so a read-only program can be loaded too. Setting
            // both makes a later reset return to the state in the file.
            Parameter& parameter = getParameter (index);
            parameter.setValue (value);
            parameter.setDefaultValue (value);
        }
        else if (handler != nullptr)
        {
            Parameter::Descriptor descriptor;
            descriptor.externalName = parameterName;
            // The record is a temporary that ends with this call, so a handler must copy what it
            // keeps. At this point the name, the attributes and the earlier parameters are already
            // read, the metadata is not.
            handler->onUnknownParameter (*this, Parameter (parameterName, value, value, descriptor));
        }
    }

    const Variant& storedMetadata = members.get (metadataKey);
    if (!storedMetadata.isNull())
    {
        if (!storedMetadata.isObject())
            return Result::failure ("Metadata object not valid.");

        const NamedVariantSet& metadataMembers = storedMetadata.objectValue();
        for (int i = 0; i < metadataMembers.size(); ++i)
        {
            const String& metadataName = metadataMembers.getNameAt (i);
            const Variant& value = metadataMembers.getVariantAt (i);
            if (Metadata* const entry = findMetadata (metadataName))
            {
                // The stored type replaces the registered one unchecked; code needing a certain
                // type should read through MetadataValue.
                entry->value = value;
                entry->defaultValue = value;
            }
            else if (handler != nullptr)
            {
                handler->onUnknownMetadata (*this, Metadata{ metadataName, value, value, 0 });
            }
        }
    }

    // Reached only on success, and after the handler calls, so changes a handler makes to the
    // program do not count as edits.
    clearModified();
    return Result::success();
}

} // namespace Vantor
