#pragma once

#include "graphics/pedals/DelayComponent.h"
#include "graphics/pedals/DistortionComponent.h"
#include "graphics/pedals/FuzzComponent.h"
#include "graphics/pedals/ReverbComponent.h"
#include "vantor_audio/juce_ext/AudioApplicationEditor.h"

#include <juce_gui_basics/juce_gui_basics.h>

class TessivarAudioProcessor;

/** The pedal board: the distortion, fuzz, delay and reverb panels from left to right over the shadow image, on a
    1600 x 900 grid that scales with the board's width. The fuzz lies in front of its neighbours. The board passes
    its idle ticks on to the panels; it has no control of its own. Message thread. */
class PedalsViewComponent : public Vantor::juce_ext::AudioApplicationEditor
{
public:
    explicit PedalsViewComponent (TessivarAudioProcessor& processor, const juce::String& name = {});
    ~PedalsViewComponent() override;

    void paint (juce::Graphics& g) override;
    void onIdle() override;
    void onResize() override;

    static constexpr int referenceWidth = 1600;
    static constexpr int referenceHeight = 900;

    TessivarAudioProcessor& processor;

    // The member order is the order of construction, stacking (later in front) and idling.
    DistortionComponent distortion;
    DelayComponent delay;
    ReverbComponent reverb;
    FuzzComponent fuzz;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PedalsViewComponent)
};
