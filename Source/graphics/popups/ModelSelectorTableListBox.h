#pragma once

#include "PluginProcessor/PluginProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** The list of amp models inside the amp model selector: one cell per model, then the disclaimer row.

    So far the models are shown by their names. A click on a model cell applies that model (as the selector's choice
    does) and sends a change message; a click on the empty background sends one; the disclaimer cell takes no clicks.
    Message thread. */
class ModelSelectorTableListBox : public juce::TableListBoxModel,
                                  public juce::TableListBox,
                                  public juce::ChangeBroadcaster
{
public:
    /** n header columns "Column0" ... with ids 1 ... n, 1500 wide, no header; the rows from the model tree; the size
        (n x 1500) x 615. */
    ModelSelectorTableListBox (TessivarAudioProcessor& processor, int numberOfColumns,
                               TessivarAudioProcessor::Parameter::Value modelParameter);
    ~ModelSelectorTableListBox() override;

    int getNumRows() override;
    void paintRowBackground (juce::Graphics& g, int rowNumber, int width, int height, bool rowIsSelected) override;
    void paintCell (juce::Graphics& g, int rowNumber, int columnId, int width, int height, bool rowIsSelected) override;
    juce::Component* refreshComponentForCell (int rowNumber, int columnId, bool isRowSelected,
                                              juce::Component* existingComponentToUpdate) override;
    void cellClicked (int rowNumber, int columnId, const juce::MouseEvent& event) override;
    void backgroundClicked (const juce::MouseEvent& event) override;

    /** The model element of a cell; null past the last one. */
    const juce::XmlElement* getElementForCell (int rowNumber, int columnId) const;
    /** Whether an element is the disclaimer (it has more than two attributes). */
    static bool isDisclaimer (const juce::XmlElement& element);

    TessivarAudioProcessor& processor;
    const int numberOfColumns;
    const TessivarAudioProcessor::Parameter::Value modelParameter;

private:
    std::unique_ptr<juce::XmlElement> models;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModelSelectorTableListBox)
};
