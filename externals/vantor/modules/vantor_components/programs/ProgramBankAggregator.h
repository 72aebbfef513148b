#pragma once

#include "vantor_components/descriptors/ApplicationDescriptor.h"
#include "vantor_components/programs/ProgramBank.h"
#include "vantor_core/containers/Set.h"
#include "vantor_core/json/JSONConvertible.h"

namespace Vantor
{

/** The list of all program banks, with a default bank. It never holds two banks whose names are
    equal without regard to letter case.

    Banks are held by value: a reference from getProgramBank stays valid only until the next
    addition or removal.

    Written as an object: "Program Banks" (the bank objects in list order) and
    "Default Program Bank" (the default bank index). */
class ProgramBankAggregator : public JSON::Convertible
{
public:
    /** An empty list, default bank index -1. The descriptor is handed to every bank built here. */
    explicit ProgramBankAggregator (const ApplicationDescriptor* descriptor);
    ~ProgramBankAggregator() override;

    /** "Program Banks" and "Default Program Bank". */
    void toJSON (Variant& object) const override;

    /** Failures: "JSON root is not an Object.", "Program Banks not found." (nothing changed).
        Otherwise every bank is replaced by the banks read (a bank that fails to read, or whose
        name is already listed, is dropped) and the default index is "Default Program Bank", or 0
        when that is not an integer. */
    Result fromJSON (const Variant& json) override;

    //==============================================================================
    int size() const noexcept { return banks.getSize(); }

    /** 0 <= index < size(); valid until the next addition or removal. */
    ProgramBank& getProgramBank (int index);
    const ProgramBank& getProgramBank (int index) const;

    int getDefaultProgramBankIndex() const noexcept { return defaultProgramBankIndex; }

    /** Stored without checks. */
    void setDefaultProgramBankIndex (int index) noexcept { defaultProgramBankIndex = index; }

    /** True when the default index designates a bank. */
    bool hasDefaultProgramBank() const noexcept
    {
        return defaultProgramBankIndex >= 0 && defaultProgramBankIndex < size();
    }

    /** The bank at the default index; hasDefaultProgramBank() must be true. */
    ProgramBank& getDefaultProgramBank();
    const ProgramBank& getDefaultProgramBank() const;

    /** The index of the first bank whose name equals without regard to case; -1 when none does or
        the name is null. */
    int getProgramBankIndex (const String& bankName) const;
    bool containsProgramBank (const String& bankName) const;

    /** A bank whose name is listed already (without regard to case) is not added and the listed
        one stays as it is; with makeDefault it becomes the default. Otherwise a copy is appended
        and becomes the default with makeDefault or when no bank was default yet. */
    void addProgramBank (const ProgramBank& bank, bool makeDefault);

    /** Removes and destroys the bank at the index (0 <= index < size()); the default index moves
        down by one when the bank was before it. */
    void removeProgramBank (int index);

    /** Destroys every bank and releases the storage; the default index stays. */
    void removeAllProgramBanks();

    const ApplicationDescriptor* getApplicationDescriptor() const noexcept { return descriptor; }

    static const char* const programBanksKey;
    static const char* const defaultProgramBankKey;

private:
    Set<ProgramBank> banks;
    int32_t defaultProgramBankIndex = -1;
    const ApplicationDescriptor* descriptor;
};

} // namespace Vantor
