#pragma once

#include "vantor_audio/juce_ext/AudioApplicationEditor.h"
#include "vantor_core/text/String.h"

#include <juce_gui_basics/juce_gui_basics.h>

class TessivarAudioProcessor;
class TunerMiniComponent;
class MidiSettingsComponent;
class MidiLearnAlertWindow;

/** What both footers do alike: the meter curve, the tuner module's "Status" and "Mute" from the popups that show, the
    mini tuner's visibility and its menu action, the power toggle of a module, the cabinet that follows the amp while
    a lock is on, and the MIDI learn prompt. Message thread. */
namespace FooterRules
{
/** The value a meter shows for a peak level already divided by its scaling: x = min (level, 1), then 9x / (8x + 1)
    when x > 0, else 0 (a NaN level shows 0). */
float meterValue (float level) noexcept;

/** Program metadata read as a bool; anything but a boolean (a null, a text, a number) reads false. */
bool programFlag (TessivarAudioProcessor& processor, const Vantor::String& key);

/** Session metadata read as a bool; anything but a boolean reads false. */
bool sessionFlag (TessivarAudioProcessor& processor, const Vantor::String& key);

/** Flips the power parameter: 0 when its normalised value is at least 0.5, else 1, without a gesture. */
void toggleModulePower (TessivarAudioProcessor& processor, int parameterIndex);

/** Writes the built-in cabinet that belongs to the amp model stored in the current program under both cabinet keys,
    first key one then key two. Without a current program the amp model parameter's own value is read. */
void updateLockedCabinet (TessivarAudioProcessor& processor, int ampModelParameter, const Vantor::String& cabinetKey,
                          const Vantor::String& cabinetKey2);

/** One tick of the tuner: "Status" follows whether the popup or the mini tuner shows (miniShowing is the mini tuner
    as it was before this tick), "Mute" follows the popup while the session "TunerMute" is on, then the mini tuner is
    shown exactly when the popup is not and the session wants it, and whichever shows is idled. */
void idleTuner (TessivarAudioProcessor& processor, Vantor::juce_ext::AudioApplicationEditor& tuner,
                TunerMiniComponent& tunerMini);

/** The "Toggle Mini Tuner" action: flips the mini tuner and stores its flag in the session. */
void toggleMiniTuner (TessivarAudioProcessor& processor, TunerMiniComponent& tunerMini);

/** Opens the prompt while a learn is armed and ends it with 0 once the learn is over. */
void idleMidiLearnPrompt (juce::Component& footer, TessivarAudioProcessor& processor, MidiSettingsComponent& popup,
                          MidiLearnAlertWindow& alert);
} // namespace FooterRules
