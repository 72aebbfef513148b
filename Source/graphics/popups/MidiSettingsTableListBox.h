#pragma once

#include "graphics/popups/MidiSettingsTableCommons.h"
#include "vantor_audio/juce_ext/ComponentResizeHelper.h"
#include "vantor_core/containers/Array.h"

#include <juce_gui_basics/juce_gui_basics.h>

class TessivarAudioProcessor;

/** A table of the MIDI bindings of parameters in one scope (global, or the current preset's): per binding its
    parameter, its message (a button that starts a learn of a different message), its Min and Max (sliders, written
    into the handler when a drag ends) and a "Remove" button. Special functions are left to the special bindings
    table.

    The rows are copies rebuilt from the processor's MIDI learn handler on every reload: at construction, by
    refreshContent, when the table becomes visible, on a header sort click and after every button click; never after a
    Min or Max edit. Every cell is a component built anew on every refresh. Without a handler the rows stay as they
    were and the buttons and sliders do nothing. Message thread only. */
class MidiSettingsTableListBox : public juce::TableListBoxModel,
                                 public juce::TableListBox,
                                 public juce::Slider::Listener,
                                 public juce::Button::Listener,
                                 public juce::ComboBox::Listener
{
public:
    using DataEntry = MidiSettingsTableCommons::DataEntry;

    /** The reference size is the table's size as built; the popup scales it. */
    MidiSettingsTableListBox (TessivarAudioProcessor& processor, bool global, int referenceWidth, int referenceHeight);
    ~MidiSettingsTableListBox() override;

    /** Rebuilds the rows from the handler and sorts them; does not update the list on screen. */
    virtual void loadData();
    /** loadData, then updateContent. */
    void refreshContent();

    int getNumRows() override;
    void paintRowBackground (juce::Graphics& g, int rowNumber, int width, int height, bool rowIsSelected) override;
    void paintCell (juce::Graphics& g, int rowNumber, int columnId, int width, int height, bool rowIsSelected) override;
    juce::Component* refreshComponentForCell (int rowNumber, int columnId, bool isRowSelected,
                                              juce::Component* existingComponentToUpdate) override;
    void cellClicked (int rowNumber, int columnId, const juce::MouseEvent& event) override;
    void backgroundClicked (const juce::MouseEvent& event) override;
    /** Column 1 sorts by name, 2 by message, any other keeps the key; the direction is always taken. */
    void sortOrderChanged (int newSortColumnId, bool isForwards) override;
    /** (width - 8) x the column's share, truncated; 0 for an unknown column. */
    int getColumnAutoSizeWidth (int columnId) override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void visibilityChanged() override;

    void sliderValueChanged (juce::Slider* slider) override;
    void sliderDragEnded (juce::Slider* slider) override;
    void buttonClicked (juce::Button* button) override;
    void comboBoxChanged (juce::ComboBox* comboBox) override;

    /** The shown rows, in display order. */
    const Vantor::Array<DataEntry>& getRows() const noexcept { return rows; }
    bool isGlobal() const noexcept { return global; }

protected:
    /** For the special bindings table: named and with the columns given, without loading the rows. */
    MidiSettingsTableListBox (TessivarAudioProcessor& processor, bool global, int referenceWidth, int referenceHeight,
                              const juce::String& name, const juce::StringArray& columnNames,
                              const juce::Array<int>& initialWidths, const juce::Array<int>& minimumWidths,
                              const juce::Array<double>& shares, int sortableColumns);

    /** The new "Message" or "Remove" button of a row (action 0 or 1). */
    MidiSettingsTableCommons::MidiBindingActionButton* createActionButton (int rowNumber, int action);
    /** Sorts the rows with the current key and direction when there are two or more. */
    void sortRows();

    Vantor::Array<DataEntry> rows{ 16 };
    TessivarAudioProcessor& processor;
    Vantor::juce_ext::ComponentResizeHelper resizeHelper;
    const Vantor::AbstractComparator<DataEntry>* comparator;
    bool sortForwards = true;
    bool global;

private:
    void setUpHeader (const juce::StringArray& columnNames, const juce::Array<int>& initialWidths,
                      const juce::Array<int>& minimumWidths, int sortableColumns);

    juce::Array<double> columnShares;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiSettingsTableListBox)
};
