#pragma once

#include "graphics/popups/AmplifierModel.h"
#include "vantor_audio/juce_ext/ComponentResizeHelper.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** One model cell of the amp model list: the model's guide image across the row, its name and the sentence naming
    its hardware. The row brightens and shows its image at full strength while the pointer is over it; a press
    anywhere on it (the labels take no clicks) is handed to the table model as a click on its cell. Laid out from a
    1500 x 152 reference by the row's width. Message thread. */
class ModelSelectorTableItem : public juce::Component
{
public:
    ModelSelectorTableItem (juce::TableListBoxModel& tableModel, int rowNumber, int columnId,
                            Brannoch::Model::Amplifier::Value amplifier);
    ~ModelSelectorTableItem() override;

    void mouseEnter (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    juce::TableListBoxModel& tableModel;
    const int rowNumber;
    const int columnId;
    const Brannoch::Model::Amplifier::Value amplifier;
    /** Shared with the image cache: never altered, only copied. */
    const juce::Image backgroundImage;
    juce::Label nameLabel;
    juce::Label descriptionLabel;
    Vantor::juce_ext::ComponentResizeHelper resizeHelper;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModelSelectorTableItem)
};
