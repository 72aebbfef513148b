#pragma once

#include "PluginProcessor/PluginProcessor.h"
#include "graphics/popups/ModelSelectorTableListBox.h"
#include "vantor_audio/juce_ext/AudioApplicationEditor.h"
#include "vantor_gui_basics/widgets/ComboBoxWithClickCallback.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The amp model selector of an amp slot: an overlay in the theme background with the list of the six models (and
    the disclaimer row) and a hidden combo box whose popup, opened by the right arrow, lists them too.

    The owning view adds it hidden and opens it with setVisible (true) and enterModalState (true, nullptr, false).
    Picking a model writes the slot's model parameter in one gesture and, while the slot's amp-cabinet lock holds the
    boolean true, points both built-in cabinet keys of the slot at the model's cabinet. Escape, a click outside and a
    click on the list's background close it unchanged. Every close sends one change message. Message thread. */
class ModelSelectorComponent : public Vantor::juce_ext::AudioApplicationEditor,
                               public juce::ChangeListener,
                               public juce::ChangeBroadcaster,
                               public juce::KeyListener
{
public:
    /** Model parameter 28 is slot A, any other slot B. Never visible after construction. */
    ModelSelectorComponent (TessivarAudioProcessor& processor, int numberOfColumns,
                            TessivarAudioProcessor::Parameter::Value modelParameter);
    ~ModelSelectorComponent() override;

    void paint (juce::Graphics& g) override;
    /** Closes: leaves the modal state, hides, sends a change message. */
    void inputAttemptWhenModal() override;
    void comboBoxChanged (juce::ComboBox* comboBox) override;
    void onIdle() override;
    void onResize() override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    /** The right arrow opens the combo box's popup, Escape closes; other keys pass on. */
    bool keyPressed (const juce::KeyPress& key, juce::Component* originatingComponent) override;
    using juce::Component::keyPressed;

    /** Amp model 0-5 into a slot: the model parameter (28 for slot A, else 30) in one gesture, then, when the slot's
        lock key holds true, "Cab n" of the stored value into the slot's two cabinet keys, first then second. */
    static void applyModel (TessivarAudioProcessor& processor, TessivarAudioProcessor::Parameter::Value modelParameter,
                            int model);

    TessivarAudioProcessor& processor;
    const int numberOfColumns;
    ComboBoxWithClickCallback comboBox;
    ModelSelectorTableListBox modelList;
    const TessivarAudioProcessor::Parameter::Value modelParameter;

private:
    /** The combo box's items, refilled before each popup: "Amp 1" ... "Amp 6" with ids 1000 ... 1005. */
    void refill();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModelSelectorComponent)
};
