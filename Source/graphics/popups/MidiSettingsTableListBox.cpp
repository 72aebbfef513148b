/*
 * Shows the parameter bindings of one scope as a table of live widgets and sends edits back to the
 * MIDI learn handler. loadData copies the bindings into rows and sorts them; updateContent then
 * makes the list box ask for the cells, which are built from those rows. Buttons and sliders carry
 * the identity of their binding, so the callbacks work without looking into the rows. Removing a
 * binding or starting a learn reloads the table, while a slider edit is just written to the
 * handler. A derived table can bring its own columns, loading, cells and clicks.
 */
#include "graphics/popups/MidiSettingsTableListBox.h"

#include "PluginProcessor/PluginProcessor.h"
#include "graphics/look_and_feel/RigloftLookAndFeel.h"
#include "vantor_audio/juce_ext/JuceStrings.h"
#include "vantor_components/midi/MidiLearnHandler.h"

using MidiSettingsTableCommons::MidiBindingActionButton;
using MidiSettingsTableCommons::MidiValueSlider;

namespace
{
constexpr int headerHeight = 24;
// Neither set of flags makes a column resizable or draggable, so the widths stay as resized
// computes them.
constexpr int columnFlags = juce::TableHeaderComponent::visible;
constexpr int sortableColumnFlags = juce::TableHeaderComponent::visible | juce::TableHeaderComponent::sortable;
} // namespace

// Delegates the header to the constructor below and then loads. setSize comes last and triggers
// resized, which replaces the initial widths with the shares of the real width.
MidiSettingsTableListBox::MidiSettingsTableListBox (TessivarAudioProcessor& processorToUse, bool isGlobal,
                                                    int referenceWidth, int referenceHeight)
    : MidiSettingsTableListBox (processorToUse, isGlobal, referenceWidth, referenceHeight, "MidiSettingsTableListBox",
                                { "Parameter", "Message", "Min", "Max", "Action" }, { 200, 80, 160, 160, 54 },
                                { 40, 40, 60, 60, 40 }, { 0.3, 0.2, 0.2, 0.2, 0.1 }, 2)
{
    loadData();
    setSize (referenceWidth, referenceHeight);
}

// The object is its own table model, hence the `this` given to the list box. Nothing is loaded
// here, since a derived class's loadData could not be reached yet; each constructor that builds on
// this one loads for itself. Sorting starts by name.
MidiSettingsTableListBox::MidiSettingsTableListBox (TessivarAudioProcessor& processorToUse, bool isGlobal,
                                                    int referenceWidth, int referenceHeight, const juce::String& name,
                                                    const juce::StringArray& columnNames,
                                                    const juce::Array<int>& initialWidths,
                                                    const juce::Array<int>& minimumWidths,
                                                    const juce::Array<double>& shares, int sortableColumns)
    : juce::TableListBox (name, this), processor (processorToUse), resizeHelper (this, referenceWidth, referenceHeight),
      comparator (&MidiSettingsTableCommons::MidiBindingsParameterNameComparator::getInstance()), global (isGlobal),
      columnShares (shares)
{
    setUpHeader (columnNames, initialWidths, minimumWidths, sortableColumns);
}

MidiSettingsTableListBox::~MidiSettingsTableListBox() = default;

void MidiSettingsTableListBox::setUpHeader (const juce::StringArray& columnNames, const juce::Array<int>& initialWidths,
                                            const juce::Array<int>& minimumWidths, int sortableColumns)
{
    auto& header = getHeader();
    setHeaderHeight (headerHeight);
    header.setColour (juce::TableHeaderComponent::backgroundColourId,
                      RigloftLookAndFeel::getThemeBackgroundColour().withBrightness (0.2f));
    header.setColour (juce::TableHeaderComponent::textColourId, RigloftLookAndFeel::getThemeTextColour());
    header.setColour (juce::TableHeaderComponent::highlightColourId, RigloftLookAndFeel::getThemePrimaryColour());
    // Column ids start at 1 because JUCE does not allow 0 as an id. The switch over cells,
    // sortOrderChanged and getColumnAutoSizeWidth rely on this numbering. The first -1 means no
    // maximum width, the second appends the column at the end.
    for (int i = 0; i < columnNames.size(); ++i)
        header.addColumn (columnNames[i], i + 1, initialWidths[i], minimumWidths[i], -1,
                          i < sortableColumns ? sortableColumnFlags : columnFlags, -1);
}

void MidiSettingsTableListBox::loadData()
{
    // Without a handler the previous rows are kept.
    auto* handler = processor.getMidiLearnHandler();
    if (handler == nullptr)
        return;

    rows.clear();
    // The reader holds one snapshot of the tables for the whole pass; rows copy what they need.
    const Vantor::MidiLearnHandler::Reader reader (*handler);
    const auto& tables = reader.getTables();
    const auto& program = handler->getPrototype();
    // Index 0 is CC and 1 is PC, and the loop casts the same index to the message type, so the
    // order matters.
    const Vantor::MidiLearnHandler::BindingTable* scopeTables[] = { global ? &tables.globalCC : &tables.presetCC,
                                                                    global ? &tables.globalPC : &tables.presetPC };
    for (int messageType = 0; messageType < 2; ++messageType)
        for (const auto& entry : *scopeTables[messageType])
        {
            const auto& set = entry.getValue();
            for (int i = 0; i < set.getSize(); ++i)
            {
                const auto& binding = set[i];
                // Special functions belong to the derived table and have no parameter name to look
                // up.
                if (Vantor::MidiBinding::isSpecialParameter (binding.target))
                    continue;
                DataEntry row;
                row.parameterIndex = binding.target;
                row.name = program.getParameterExternalName (binding.target);
                row.messageType = static_cast<Vantor::MidiMessageType> (messageType);
                row.number = static_cast<std::uint8_t> (binding.number);
                row.min = binding.min;
                row.max = binding.max;
                row.tap = binding.tap;
                // The binding's data is not copied into the row: a new learn in buttonClicked
                // takes it from the handler's binding.
                rows.add (row);
            }
        }
    sortRows();
}

void MidiSettingsTableListBox::sortRows()
{
    // The second bound is the last index, not a count, and would be -1 for an empty list; fewer
    // than two rows need no sorting anyway.
    if (rows.getSize() >= 2)
        rows.sort (*comparator, 0, rows.getSize() - 1, sortForwards);
}

void MidiSettingsTableListBox::refreshContent()
{
    // Load first: updateContent asks for the row count and rebuilds the cells from whatever the
    // rows hold at that moment.
    loadData();
    updateContent();
}

int MidiSettingsTableListBox::getNumRows()
{
    return rows.getSize();
}

void MidiSettingsTableListBox::paintRowBackground (juce::Graphics& g, int rowNumber, int, int, bool)
{
    // Even and odd rows get slightly different brightness, to tell them apart.
    g.fillAll (RigloftLookAndFeel::getThemeBackgroundColour().withBrightness (rowNumber % 2 == 0 ? 0.25f : 0.3f));
}

// Nothing to paint, because the cells are components of their own.
void MidiSettingsTableListBox::paintCell (juce::Graphics&, int, int, int, int, bool) {}

MidiBindingActionButton* MidiSettingsTableListBox::createActionButton (int rowNumber, int action)
{
    // The row number is not checked here; refreshComponentForCell has to do that before the call.
    const auto& row = rows[rowNumber];
    auto* button = new MidiBindingActionButton();
    button->row = rowNumber;
    button->parameterIndex = row.parameterIndex;
    // A parameter can be bound to several messages, so type and number are needed along with the
    // index to name one binding.
    button->messageReference = { row.messageType, row.number };
    button->action = action;
    button->data = row.data;
    button->tap = row.tap;
    if (action == 0)
    {
        button->setButtonText (Vantor::juce_ext::toJuceString (row.getMessageName()));
        button->setTooltip ("Click to bind a different MIDI message");
    }
    else
    {
        button->setButtonText ("Remove");
        // A row without a message has nothing to remove, so the button is shown dimmed and takes
        // no clicks.
        if (row.number >= 128)
        {
            button->setEnabled (false);
            button->setAlpha (0.5f);
        }
    }
    button->addListener (this);
    // The caller returns the button to the list box, which owns it until it passes it back to
    // refreshComponentForCell for deletion.
    return button;
}

juce::Component* MidiSettingsTableListBox::refreshComponentForCell (int rowNumber, int columnId, bool,
                                                                    juce::Component* existingComponentToUpdate)
{
    // Cells are not reused: a button or slider carries the identity of its row, and a recycled one
    // would act on the wrong binding.
    delete existingComponentToUpdate;
    if (rows.getSize() == 0 || rowNumber < 0 || rowNumber >= rows.getSize())
        return nullptr;

    const auto& row = rows[rowNumber];
    switch (columnId)
    {
    case 1:
    {
        auto* label = new juce::Label();
        auto text = Vantor::juce_ext::toJuceString (row.name);
        if (row.tap)
            text << " [TAP]";
        label->setText (text, juce::dontSendNotification);
        return label;
    }
    case 2:
        return createActionButton (rowNumber, 0);
    case 3:
    case 4:
    {
        // A tap binding has no range to edit, so both columns show a dash in place of a slider.
        if (row.tap || Vantor::MidiBinding::isSpecialParameter (row.parameterIndex))
        {
            auto* label = new juce::Label();
            label->setText ("-", juce::dontSendNotification);
            return label;
        }
        auto* slider = new MidiValueSlider();
        slider->parameterIndex = row.parameterIndex;
        slider->isMax = columnId == 4;
        // Values snap to steps of 0.01, so a stored 0.333 shows as 0.33. Displaying it does not
        // write the rounded value back.
        slider->setRange (0.0, 1.0, 0.01);
        slider->setSliderStyle (juce::Slider::LinearHorizontal);
        slider->setTextBoxStyle (juce::Slider::TextBoxRight, false, 40, 16);
        slider->setSize (160, 16);
        // Set silently and before the listener is added, so filling the cell does not look like an
        // edit.
        slider->setValue (columnId == 4 ? row.max : row.min, juce::dontSendNotification);
        slider->addListener (this);
        return slider;
    }
    case 5:
        return createActionButton (rowNumber, 1);
    default:
        return nullptr;
    }
}

void MidiSettingsTableListBox::cellClicked (int, int, const juce::MouseEvent&) {}

void MidiSettingsTableListBox::backgroundClicked (const juce::MouseEvent&) {}

void MidiSettingsTableListBox::sortOrderChanged (int newSortColumnId, bool isForwards)
{
    // Other column ids keep the current order and change only the direction.
    if (newSortColumnId == 1)
        comparator = &MidiSettingsTableCommons::MidiBindingsParameterNameComparator::getInstance();
    else if (newSortColumnId == 2)
        comparator = &MidiSettingsTableCommons::MidiBindingsMidiMessageComparator::getInstance();
    sortForwards = isForwards;
    // loadData is virtual and ends with a sort, so the new order reaches the derived table as
    // well.
    loadData();
    updateContent();
}

int MidiSettingsTableListBox::getColumnAutoSizeWidth (int columnId)
{
    if (columnId < 1 || columnId > columnShares.size())
        return 0;
    // 8 pixels of the width are held back. At a width of 860 that leaves 852: a share of 0.3 gives
    // 255.6, cut to 255, and 0.2 gives 170. Cutting keeps the sum of the columns within the 852.
    return static_cast<int> (static_cast<double> (getWidth() - 8) * columnShares[columnId - 1]);
}

void MidiSettingsTableListBox::paint (juce::Graphics& g)
{
    g.fillAll (RigloftLookAndFeel::getThemeBackgroundColour());
}

void MidiSettingsTableListBox::resized()
{
    // The list box lays itself out first; the columns are then set from the new width.
    juce::TableListBox::resized();
    for (int id = 1; id <= columnShares.size(); ++id)
        getHeader().setColumnWidth (id, getColumnAutoSizeWidth (id));
}

void MidiSettingsTableListBox::visibilityChanged()
{
    // Switching tabs in the popup shows a hidden table, which reloads it here without further
    // calls.
    if (isVisible())
    {
        loadData();
        updateContent();
    }
}

// Changes during a drag are ignored; the value is stored once, when the drag ends.
void MidiSettingsTableListBox::sliderValueChanged (juce::Slider*) {}

void MidiSettingsTableListBox::sliderDragEnded (juce::Slider* slider)
{
    auto* handler = processor.getMidiLearnHandler();
    auto* valueSlider = dynamic_cast<MidiValueSlider*> (slider);
    if (handler == nullptr || valueSlider == nullptr)
        return;
    const auto value = static_cast<float> (valueSlider->getValue());
    // The slider knows its parameter but not its message, so the handler is addressed by the
    // parameter index alone.
    if (global)
    {
        if (valueSlider->isMax)
            handler->setGlobalBindingMaxValue (valueSlider->parameterIndex, value);
        else
            handler->setGlobalBindingMinValue (valueSlider->parameterIndex, value);
    }
    else
    {
        if (valueSlider->isMax)
            handler->setPresetBindingMaxValue (valueSlider->parameterIndex, value);
        else
            handler->setPresetBindingMinValue (valueSlider->parameterIndex, value);
    }
}

void MidiSettingsTableListBox::buttonClicked (juce::Button* button)
{
    auto* handler = processor.getMidiLearnHandler();
    auto* actionButton = dynamic_cast<MidiBindingActionButton*> (button);
    if (handler == nullptr || actionButton == nullptr)
        return;

    // The scope as a number, as getBinding and enableMidiLearn take it: 1 is global, 0 is preset.
    const int type = global ? 1 : 0;
    // Copies: the reload below deletes the button.
    const int parameterIndex = actionButton->parameterIndex;
    const auto reference = actionButton->messageReference;
    if (actionButton->action == 1)
    {
        if (global)
            handler->removeGlobalBinding (parameterIndex, reference);
        else
            handler->removePresetBinding (parameterIndex, reference);
    }
    else if (actionButton->action == 0)
    {
        // Asks the handler instead of using the row, because slider edits go to the handler and
        // not into the rows. A Max dragged from 1.0 to 0.8 is therefore kept by the new learn.
        const auto binding = handler->getBinding (type, static_cast<int> (reference.type), parameterIndex,
                                                  static_cast<int> (reference.number));
        // If the binding has gone since the table was loaded, no learn starts, and the reload
        // below drops the outdated row.
        if (binding.has_value())
            processor.enableMidiLearn (
                type, binding->target, binding->min, binding->max, binding->data, binding->tap,
                Vantor::MidiMessageReference{ reference.type, static_cast<std::uint8_t> (binding->number) });
    }
    loadData();
    updateContent();
}

// None of the cells built here contains a combo box.
void MidiSettingsTableListBox::comboBoxChanged (juce::ComboBox*) {}
