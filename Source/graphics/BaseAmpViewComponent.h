#pragma once

#include "PluginProcessor/PluginProcessor.h"
#include "graphics/amps/BaseAmpComponent.h"
#include "graphics/popups/ModelSelectorComponent.h"
#include "vantor_audio/juce_ext/AudioApplicationEditor.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The screen of one amp chain: the six amp panels of the chain, one per amp model, of which only the panel of the
    chain's current model shows; a button in front of it with the model's name, "Amp 1" to "Amp 6"; and the amp model
    selector, which the button opens.

    The chain's model parameter is the only link between them: the selector writes it, and every idle pass reads it
    back and shows the matching panel and name, so a preset load, an undo or a MIDI binding reaches the screen the
    same way. The subclass fills ampPanels with the six panels in model order. Message thread. */
class BaseAmpViewComponent : public Vantor::juce_ext::AudioApplicationEditor, public juce::ChangeListener
{
public:
    ~BaseAmpViewComponent() override;

    /** Draws nothing: the visible panel covers the view. */
    void paint (juce::Graphics& g) override;
    /** Shows only the panel at the box's selected item index (none for -1). */
    void comboBoxChanged (juce::ComboBox* comboBox) override;
    /** Idles the visible panels, then shows the panel and the name of the model the parameter holds, then idles the
        selector. */
    void onIdle() override;
    void onResize() override;
    /** The selector closed: the view lays itself out again. Messages of other broadcasters are ignored. */
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    /** What the name button does: shows the selector and makes it modal with the keyboard focus. */
    void openModelSelector();

    /** The number of layouts the view has run (each onResize that found its resize helper). */
    int getLayoutCount() const noexcept { return layoutCount; }

    /** The number of panel-local indices of each panel, Amp 1 to Amp 6. */
    static constexpr int panelLocalCounts[6] = { 10, 9, 18, 16, 11, 23 };

    /** The name of amp model k (0-5), "Amp 1" .. "Amp 6"; "" for any other index. */
    static juce::String modelName (int model);

    TessivarAudioProcessor& processor;
    /** The six panels, position i the panel of amp model i. */
    juce::OwnedArray<BaseAmpComponent> ampPanels;
    const TessivarAudioProcessor::Parameter::Value modelParameter;
    juce::TextButton ampNameButton;
    /** The amp model selector of the chain, hidden until the button opens it. */
    ModelSelectorComponent modelSelector;

protected:
    BaseAmpViewComponent (TessivarAudioProcessor& processor, TessivarAudioProcessor::Parameter::Value modelParameter,
                          const juce::String& name);

    /** Builds the six panels in model order, each bound to its block of parameters (panel-local index i to the
        block's first parameter + i), appends them to ampPanels, then adds them as hidden children behind the button
        and the selector. A panel that fails to build throws; those appended so far go with the view. */
    void addAmpPanels (const int (&firstParameters)[6]);

private:
    int layoutCount = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BaseAmpViewComponent)
};
