#pragma once

#include "graphics/popups/BasePopupComponent.h"
#include "vantor_gui_basics/widgets/AutoResizableLabel.h"
#include "vantor_gui_basics/widgets/FilmStripKnob.h"
#include "vantor_gui_basics/widgets/IconButton.h"
#include "vantor_gui_basics/widgets/VectorVerticalMeter.h"

#include <juce_gui_basics/juce_gui_basics.h>

class TessivarAudioProcessor;

/** The input-level assistant: a modal popup that sets the input level ("InputLevel" of the session) from what the
    instrument delivers. The player picks the pickup type and plays; each time a louder input peak than any before
    arrives, the level that brings that peak to about the pickup's share of full scale is stored. While open it shows
    the input meter and the level as a knob position and as decibels.

    Built hidden by each footer, idled by it on every editor tick while it shows. The peak is the processor's input
    peak holder, raised by the audio thread and read and cleared here (relaxed atomics). Message thread only. */
class InputLevelListenerComponent : public BasePopupComponent
{
public:
    /** The pickup types of the selector, by item id. */
    enum PickupType
    {
        lowOutput = 1,
        mediumOutput = 2,
        highOutput = 3
    };

    explicit InputLevelListenerComponent (TessivarAudioProcessor& processor);
    ~InputLevelListenerComponent() override;

    /** With a parent afterwards, the measurement starts again (both peaks cleared). */
    void parentHierarchyChanged() override;
    void paint (juce::Graphics& g) override;
    /** The pickup selector's choice: a new pickup type, and the measurement starts again. */
    void comboBoxChanged (juce::ComboBox* comboBox) override;
    /** One measurement step: meter, knob and label from the values read now; a louder peak stores a new level. */
    void onIdle() override;
    void onResize() override;

    /** The factor of a pickup type: the share of full scale its peaks are brought to (1 for an unknown id). */
    static float pickupFactor (int pickupId) noexcept;

    /** The input level (0..1) that brings a peak to the pickup's share of full scale, limited to ±12 dB. */
    static float levelForPeak (float peak, float factor) noexcept;

    static constexpr int referenceWidth = 798;
    static constexpr int referenceHeight = 360;

    TessivarAudioProcessor& processor;

    AutoResizableLabel titleLabel{ {}, {} };
    IconButton closeButton;
    VectorVerticalMeter inputMeter;
    FilmStripKnob levelKnob;
    juce::ComboBox pickupSelector{ {} };
    AutoResizableLabel valueLabel{ {}, {} };
    AutoResizableLabel instructionLabel{ {}, {} };
    AutoResizableLabel pickupCaption{ {}, {} };
    int selectedPickupId = mediumOutput;
    float maxPeak = 0.0f;
    float lastDisplayedDb = -200.0f;

private:
    /** Both peaks back to 0: the popup's and the processor's. */
    void resetMeasurement();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InputLevelListenerComponent)
};
