#pragma once

#include "VantorLib/core/ParametricComponent.h"

namespace VantorLib
{

/** A named set of parameter values and metadata belonging to one component (its model), which remembers whether
    a stored value changed since it was last reset or made the default. A read-only program keeps its defaults. */
class Program : public ParametricComponent
{
public:
    /** numParameters placeholders; not modified, not read-only, not temporary, copyable; no bank. */
    Program (const String& programName, int numParameters, const String& modelName);

    /** Stores a value that differs from the stored one (a NaN always differs) and marks the program modified. */
    void setParameterValue (int index, float value) override;
    void setParameterValue (const String& name, float value) override;

    /** Nothing when read-only; the modified flag is not touched. */
    void setParameterDefaultValue (int index, float value) override;
    void setParameterDefaultValue (const String& name, float value) override;

    /** Assigns a value that is not equal to the stored one (so a null value is always replaced) and marks the
        program modified. */
    void setMetadataValue (const String& name, const Variant& value) override;

    /** Nothing when read-only. */
    void setMetadataDefaultValue (const String& name, const Variant& value) override;

    /** Then clears the modified flag. */
    void resetParametersToDefaultValue (bool setAgain) override;

    /** Nothing when read-only; else the defaults take the values and the modified flag is cleared. */
    void setCurrentParametersAsDefaultValue() override;

    //==============================================================================
    const String& getModel() const noexcept { return model; }
    const String& getName() const noexcept { return name; }

    bool isModified() const noexcept { return modified.load (std::memory_order_relaxed); }
    void setModified (bool isNowModified) noexcept { modified.store (isNowModified, std::memory_order_relaxed); }

    bool isReadOnly() const noexcept { return readOnly; }
    void setReadOnly (bool isNowReadOnly) noexcept { readOnly = isNowReadOnly; }

    bool isTemporary() const noexcept { return temporary; }
    void setTemporary (bool isNowTemporary) noexcept { temporary = isNowTemporary; }

    bool isCopyable() const noexcept { return copyable; }
    void setCopyable (bool isNowCopyable) noexcept { copyable = isNowCopyable; }

    const String& getBankName() const noexcept { return bankName; }
    int32_t getBankVersion() const noexcept { return bankVersion; }
    void setBank (const String& newBankName, int32_t newBankVersion)
    {
        bankName = newBankName;
        bankVersion = newBankVersion;
    }

private:
    String model;
    String name;
    std::atomic<bool> modified{ false };
    bool readOnly = false;
    bool temporary = false;
    bool copyable = true;
    String bankName;
    int32_t bankVersion = 0;
};

} // namespace VantorLib
