/*
 * Fills the inherited table with the bindings whose target is a special function instead of a
 * parameter. Loading copies them from the handler's tables into rows, adds placeholder rows in the
 * global scope and sorts the result; the cells are then built from those rows. Header, sorting,
 * sizing and the action buttons come from the base class, while loading, cells and clicks are
 * replaced here. A click changes the bindings or starts a learn, and then reloads the table.
 */
#include "graphics/popups/MidiSettingsSpecialBindingsTableListBox.h"

#include "PluginProcessor/PluginProcessor.h"
#include "vantor_audio/juce_ext/JuceStrings.h"
#include "vantor_components/midi/MidiLearnHandler.h"

using MidiSettingsTableCommons::MidiBindingActionButton;

namespace
{
/** The functions that show as an unbound row when they have no binding, in row order. */
constexpr int unboundRowIds[] = { Vantor::MidiBinding::presetNext, Vantor::MidiBinding::presetPrevious,
                                  Vantor::MidiBinding::tunerShowHide, Vantor::MidiBinding::tapTempo };
} // namespace

// Uses the base constructor that sets up the header but loads nothing. The load has to happen in
// this body, because a virtual call made during base construction would not reach this class's
// loadData. The lists hold one entry per column, the shares add up to 1, and the final 2 makes the
// first two columns sortable.
MidiSettingsSpecialBindingsTableListBox::MidiSettingsSpecialBindingsTableListBox (
    TessivarAudioProcessor& processorToUse, bool isGlobal, int referenceWidth, int referenceHeight)
    : MidiSettingsTableListBox (processorToUse, isGlobal, referenceWidth, referenceHeight,
                                "MidiSettingsSpecialBindingsTableListBox",
                                { "Feature", "Message", "Content", "Action" }, { 200, 80, 320, 54 },
                                { 40, 40, 120, 40 }, { 0.3, 0.2, 0.4, 0.1 }, 2)
{
    loadData();
    setSize (referenceWidth, referenceHeight);
}

MidiSettingsSpecialBindingsTableListBox::~MidiSettingsSpecialBindingsTableListBox() = default;

void MidiSettingsSpecialBindingsTableListBox::loadData()
{
    auto* handler = processor.getMidiLearnHandler();
    if (handler == nullptr)
        return;

    rows.clear();
    // met[k] records that unboundRowIds[k] has at least one binding and needs no placeholder.
    bool met[std::size (unboundRowIds)] = {};
    {
        // The block ends the reader's life before the placeholders are added and sorted; the rows
        // are copies and no longer need it.
        const Vantor::MidiLearnHandler::Reader reader (*handler);
        const auto& tables = reader.getTables();
        // The position in this array doubles as the message type below: 0 for CC, 1 for PC. The
        // order must not change.
        const Vantor::MidiLearnHandler::BindingTable* scopeTables[] = { global ? &tables.globalCC : &tables.presetCC,
                                                                        global ? &tables.globalPC : &tables.presetPC };
        for (int messageType = 0; messageType < 2; ++messageType)
            for (const auto& entry : *scopeTables[messageType])
            {
                const auto& set = entry.getValue();
                for (int i = 0; i < set.getSize(); ++i)
                {
                    const auto& binding = set[i];
                    // The parameter table skips exactly these targets, so a global binding shows
                    // up in one of the two tables and not in both.
                    if (!Vantor::MidiBinding::isSpecialParameter (binding.target))
                        continue;
                    DataEntry row;
                    row.parameterIndex = binding.target;
                    row.name = Vantor::MidiBinding::getSpecialParameterName (binding.target);
                    row.messageType = static_cast<Vantor::MidiMessageType> (messageType);
                    row.number = static_cast<std::uint8_t> (binding.number);
                    row.min = binding.min;
                    row.max = binding.max;
                    row.tap = binding.tap;
                    // Kept because the Content cell and a new learn both read it.
                    row.data = binding.data;
                    rows.add (row);
                    for (size_t k = 0; k < std::size (unboundRowIds); ++k)
                        if (unboundRowIds[k] == binding.target)
                            met[k] = true;
                }
            }
    }
    // If tap tempo alone is bound, met is { false, false, false, true } and three placeholders are
    // added. The preset scope lists existing bindings only.
    if (global)
        for (size_t k = 0; k < std::size (unboundRowIds); ++k)
            if (!met[k])
            {
                DataEntry row;
                row.parameterIndex = unboundRowIds[k];
                row.name = Vantor::MidiBinding::getSpecialParameterName (unboundRowIds[k]);
                row.messageType = Vantor::MidiMessageType::notLearnt;
                // A number of 128 or more makes getMessageName return "None" and
                // createActionButton disable "Remove".
                row.number = 255;
                rows.add (row);
            }
    sortRows();
}

juce::Component*
MidiSettingsSpecialBindingsTableListBox::refreshComponentForCell (int rowNumber, int columnId, bool,
                                                                  juce::Component* existingComponentToUpdate)
{
    // The cell is rebuilt each time. The old component is deleted first, also when the row no
    // longer exists and null is returned.
    delete existingComponentToUpdate;
    if (rows.getSize() == 0 || rowNumber < 0 || rowNumber >= rows.getSize())
        return nullptr;

    const auto& row = rows[rowNumber];
    switch (columnId)
    {
    case 1:
    {
        auto* label = new juce::Label();
        label->setText (Vantor::juce_ext::toJuceString (row.name), juce::dontSendNotification);
        return label;
    }
    case 2:
        return createActionButton (rowNumber, 0);
    case 3:
    {
        auto* label = new juce::Label();
        juce::String text (" -");
        // The dash stays unless the data holds both "Bank" and "Preset" as strings; with "A" and
        // "Lead" the cell reads "A : Lead".
        if (row.data.isObject())
        {
            const auto& object = row.data.objectValue();
            const auto& bank = object.get ("Bank");
            const auto& preset = object.get ("Preset");
            if (bank.isString() && preset.isString())
                text = Vantor::juce_ext::toJuceString (bank.stringValue()) + " : " +
                       Vantor::juce_ext::toJuceString (preset.stringValue());
        }
        label->setText (text, juce::dontSendNotification);
        return label;
    }
    case 4:
        return createActionButton (rowNumber, 1);
    default:
        return nullptr;
    }
}

void MidiSettingsSpecialBindingsTableListBox::buttonClicked (juce::Button* button)
{
    auto* handler = processor.getMidiLearnHandler();
    auto* actionButton = dynamic_cast<MidiBindingActionButton*> (button);
    if (handler == nullptr || actionButton == nullptr)
        return;

    const int type = global ? 1 : 0;
    if (actionButton->action == 1)
    {
        if (global)
            handler->removeGlobalBinding (actionButton->parameterIndex, actionButton->messageReference);
        else
            handler->removePresetBinding (actionButton->parameterIndex, actionButton->messageReference);
    }
    else if (actionButton->action == 0)
    {
        // No existing binding is looked up, because a placeholder row has none. The learn gets the
        // full range 0 to 1 and the row's own data, so a chosen bank and preset go along with it.
        processor.enableMidiLearn (type, actionButton->parameterIndex, 0.0f, 1.0f, actionButton->data,
                                   actionButton->tap, actionButton->messageReference);
    }
    // Everything needed from the button has been read by now; rebuilding the cells deletes it.
    loadData();
    updateContent();
}
