#pragma once

#include "vantor_components/midi/MidiMessageType.h"
#include "vantor_core/containers/AbstractComparator.h"
#include "vantor_core/memory/Singleton.h"
#include "vantor_core/text/String.h"
#include "vantor_core/variant/Variant.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>

/** What the two MIDI bindings tables of the MIDI settings popup share: the row record, the row comparators, the
    per-row action button and the Min/Max slider. Message thread only. */
namespace MidiSettingsTableCommons
{
/** One row of a bindings table, a copy of what it shows of one binding. */
struct DataEntry
{
    int parameterIndex = -1;
    Vantor::String name;
    /** 0 CC, 1 PC; 3 (not learnt) only in the unbound rows of the special bindings table. */
    Vantor::MidiMessageType messageType = Vantor::MidiMessageType::notLearnt;
    /** 0..127, or 255 when the row has no message. */
    std::uint8_t number = 255;
    float min = 0.0f;
    float max = 1.0f;
    Vantor::Variant data;
    bool tap = false;

    /** "None" for a number of 128 or more, else the type name ("CC", "PC", "EXP", "" or "N.A.") + " # " + the
        number. */
    Vantor::String getMessageName() const;

    /** Rows are told apart by parameter only. */
    bool operator== (const DataEntry& other) const noexcept { return parameterIndex == other.parameterIndex; }
};

/** Orders rows by their names, byte by byte (upper case before lower case). */
class MidiBindingsParameterNameComparator : public Vantor::AbstractComparator<DataEntry>,
                                            public Vantor::Singleton<MidiBindingsParameterNameComparator>
{
public:
    ~MidiBindingsParameterNameComparator() override = default;
    int compare (const DataEntry& first, const DataEntry& second) const override;
    /** True for rows of one parameter. */
    bool equals (const DataEntry& first, const DataEntry& second) const override;

private:
    friend class Vantor::Singleton<MidiBindingsParameterNameComparator>;
    MidiBindingsParameterNameComparator() = default;
};

/** Orders rows by their message texts, byte by byte (so "CC # 10" before "CC # 7"). */
class MidiBindingsMidiMessageComparator : public Vantor::AbstractComparator<DataEntry>,
                                          public Vantor::Singleton<MidiBindingsMidiMessageComparator>
{
public:
    ~MidiBindingsMidiMessageComparator() override = default;
    int compare (const DataEntry& first, const DataEntry& second) const override;
    /** True for rows of one parameter. */
    bool equals (const DataEntry& first, const DataEntry& second) const override;

private:
    friend class Vantor::Singleton<MidiBindingsMidiMessageComparator>;
    MidiBindingsMidiMessageComparator() = default;
};

/** The Message (action 0: bind a different message) or "Remove" (action 1) button of a row. */
class MidiBindingActionButton : public juce::TextButton
{
public:
    ~MidiBindingActionButton() override = default;

    int row = 0;
    int parameterIndex = -1;
    Vantor::MidiMessageReference messageReference;
    int action = 0;
    Vantor::Variant data;
    bool tap = false;
};

/** The Min (isMax false) or Max slider of a row. */
class MidiValueSlider : public juce::Slider
{
public:
    ~MidiValueSlider() override = default;

    int parameterIndex = -1;
    bool isMax = false;
};
} // namespace MidiSettingsTableCommons
