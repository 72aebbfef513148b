#pragma once

#include "PluginProcessor/PluginProcessor.h"
#include "graphics/popups/AmplifierModel.h"
#include "vantor_audio/juce_ext/ComponentResizeHelper.h"
#include "vantor_core/containers/AbstractComparator.h"
#include "vantor_core/memory/Singleton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** The list of amp models inside the amp model selector: one cell per model in name order, each a
    ModelSelectorTableItem, then the disclaimer cell.

    A click on a model cell (a press on its row) makes that model the amp model of the list's side and, while the
    side's cabinets are locked to the amp, points both built-in cabinet keys of the side at the model's cabinet; then
    a change message is sent. A click on the empty area sends one as well; the disclaimer and empty cells take no
    clicks. The list draws nothing itself. Message thread. */
class ModelSelectorTableListBox : public juce::TableListBoxModel,
                                  public juce::TableListBox,
                                  public juce::ChangeBroadcaster
{
public:
    /** One model of the list while it is built. */
    struct DataEntry
    {
        Brannoch::Model::Amplifier::Value model = Brannoch::Model::Amplifier::Amp1;
        juce::String name;

        bool operator== (const DataEntry& other) const { return model == other.model && name == other.name; }

        /** Names ignoring case; equal entries hold the same model. */
        class Comparator : public Vantor::AbstractComparator<DataEntry>, public Vantor::Singleton<Comparator>
        {
        public:
            ~Comparator() override = default;
            int compare (const DataEntry& first, const DataEntry& second) const override;
            bool equals (const DataEntry& first, const DataEntry& second) const override;

        private:
            friend class Vantor::Singleton<Comparator>;
            Comparator() = default;
        };
    };

    /** numColumns header columns "Column0" ... with ids 1 ... n, 1500 wide, no header; the models loaded; the size
        (n x 1500) x 615. The model parameter is 28 (side A) or 30 (side B). */
    ModelSelectorTableListBox (TessivarAudioProcessor& processor, int numColumns,
                               TessivarAudioProcessor::Parameter::Value modelParameter);
    ~ModelSelectorTableListBox() override;

    /** Builds the "models" document (the six models, then the disclaimer) and the name -> guide image map. */
    void loadData();

    /** The named model (model 0 for an unknown name) into the side's model parameter in one gesture, then, while the
        side's lock key holds the boolean true, "Cab n" of the stored value into the side's two cabinet keys. Every
        step runs even when the model is already the current one. */
    void setAndLoadAmpModel (juce::String modelName);

    int getNumRows() override;
    void paintRowBackground (juce::Graphics& g, int rowNumber, int width, int height, bool rowIsSelected) override;
    void paintCell (juce::Graphics& g, int rowNumber, int columnId, int width, int height, bool rowIsSelected) override;
    /** A new row for every model or disclaimer cell (the one given is deleted); null for an empty cell. */
    juce::Component* refreshComponentForCell (int rowNumber, int columnId, bool isRowSelected,
                                              juce::Component* existingComponentToUpdate) override;
    void cellClicked (int rowNumber, int columnId, const juce::MouseEvent& event) override;
    void backgroundClicked (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;

    /** The document; null before loadData. */
    const juce::XmlElement* getData() const noexcept { return data.get(); }

private:
    /** The element of a cell; null past the last one or without a document. */
    const juce::XmlElement* getElementForCell (int rowNumber, int columnId) const;

    std::unique_ptr<juce::XmlElement> data;
    juce::HashMap<juce::String, juce::Image> modelImages;

public:
    TessivarAudioProcessor& processor;
    const int numColumns;
    const TessivarAudioProcessor::Parameter::Value modelParameter;

private:
    Vantor::juce_ext::ComponentResizeHelper resizeHelper;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModelSelectorTableListBox)
};
