/*
 * Holds program banks by value in one list, finds them by name without regard to letter case and
 * converts the list to and from JSON. Each bank read is built with the aggregator's own
 * descriptor, against which the bank compares the stored application name. The default bank is an
 * index that reading and the setter store without checks, so hasDefaultProgramBank must be asked
 * before getDefaultProgramBank.
 */
#include "vantor_components/programs/ProgramBankAggregator.h"

#include <cassert>

namespace Vantor
{

const char* const ProgramBankAggregator::programBanksKey = "Program Banks";
const char* const ProgramBankAggregator::defaultProgramBankKey = "Default Program Bank";

ProgramBankAggregator::ProgramBankAggregator (const ApplicationDescriptor* applicationDescriptor)
    : banks (0), descriptor (applicationDescriptor)
{
}

ProgramBankAggregator::~ProgramBankAggregator() = default;

//==============================================================================
void ProgramBankAggregator::toJSON (Variant& object) const
{
    if (!object.isObject())
        object = Variant (Variant::Type::Object);

    Variant bankArray (Variant::Type::Array);
    for (int i = 0; i < banks.getSize(); ++i)
    {
        Variant bankObject (Variant::Type::Object);
        banks[i].toJSON (bankObject);
        bankArray.arrayValue().add (bankObject);
    }
    object.objectValue().set (programBanksKey, std::move (bankArray));
    object.objectValue().set (defaultProgramBankKey, Variant (static_cast<int> (defaultProgramBankIndex)));
}

Result ProgramBankAggregator::fromJSON (const Variant& json)
{
    if (!json.isObject())
        return Result::failure ("JSON root is not an Object.");
    const NamedVariantSet& members = json.objectValue();

    const Variant& storedBanks = members.get (programBanksKey);
    // The member is required here, whereas a bank may lack its list of programs. Testing it before
    // the list is cleared keeps the present banks on failure.
    if (!storedBanks.isArray())
        return Result::failure ("Program Banks not found.");

    banks.clear();
    const Array<Variant>& elements = storedBanks.arrayValue();
    for (int i = 0; i < elements.getSize(); ++i)
    {
        const Variant& element = elements[i];
        if (!element.isObject() || !element.objectValue().contains (ProgramBank::nameKey))
            continue;
        // The name and the one program given by the constructor are temporary: a successful read
        // replaces both.
        ProgramBank bank ("Default", descriptor);
        if (bank.fromJSON (element).isOk())
            banks.add (bank); // the set refuses a name that is listed already
    }

    const Variant& storedDefault = members.get (defaultProgramBankKey);
    defaultProgramBankIndex = storedDefault.isInteger() ? storedDefault.intValue() : 0;
    return Result::success();
}

//==============================================================================
ProgramBank& ProgramBankAggregator::getProgramBank (int index)
{
    assert (index >= 0 && index < size());
    return banks.getData()[index];
}

const ProgramBank& ProgramBankAggregator::getProgramBank (int index) const
{
    assert (index >= 0 && index < size());
    return banks.getData()[index];
}

ProgramBank& ProgramBankAggregator::getDefaultProgramBank()
{
    return getProgramBank (defaultProgramBankIndex);
}

const ProgramBank& ProgramBankAggregator::getDefaultProgramBank() const
{
    return getProgramBank (defaultProgramBankIndex);
}

int ProgramBankAggregator::getProgramBankIndex (const String& bankName) const
{
    if (bankName.isNull())
        return -1;
    for (int i = 0; i < banks.getSize(); ++i)
        if (banks[i].getName().equalsIgnoreCase (bankName))
            return i;
    return -1;
}

bool ProgramBankAggregator::containsProgramBank (const String& bankName) const
{
    return getProgramBankIndex (bankName) >= 0;
}

void ProgramBankAggregator::addProgramBank (const ProgramBank& bank, bool makeDefault)
{
    const int existing = getProgramBankIndex (bank.getName());
    // The listed bank wins, in contrast to ProgramBank::addProgram, which replaces a program of
    // the same name.
    if (existing >= 0)
    {
        if (makeDefault)
            defaultProgramBankIndex = existing;
        return;
    }

    // If the set refuses the bank, the last index would designate some other bank, so the default
    // must not be touched.
    if (!banks.add (bank))
        return;
    // The index starts at -1, so the first bank added to a new list becomes the default, at index
    // 0, even without makeDefault.
    if (makeDefault || defaultProgramBankIndex == -1)
        defaultProgramBankIndex = banks.getSize() - 1;
}

void ProgramBankAggregator::removeProgramBank (int index)
{
    assert (index >= 0 && index < size());
    if (index < 0 || index >= size())
        return;
    // Both ends of the range are included, so passing the index twice removes exactly one bank.
    banks.removeRange (index, index, true);
    // With banks A, B, C and default 2, removing index 0 gives 1, still C. Removing the default
    // itself leaves the index, which then designates the following bank, or none when it was the
    // last.
    if (index < defaultProgramBankIndex)
        --defaultProgramBankIndex;
}

void ProgramBankAggregator::removeAllProgramBanks()
{
    banks.clear();
}

} // namespace Vantor
