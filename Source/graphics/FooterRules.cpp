/*
 * Holds no state of its own: each function works on the processor and components passed in. The
 * two idle functions are meant to be called over and over; they compare what is on screen with the
 * processor's state and bring the two together. The session's mini tuner flag links
 * toggleMiniTuner, which writes it, to idleTuner, which applies it on the next tick. The MIDI
 * learn prompt is asynchronous: one tick opens it, a later tick or the user ends it, and its
 * completion callback cleans up.
 */
#include "graphics/FooterRules.h"

#include "PluginProcessor/PluginProcessor.h"
#include "graphics/popups/MidiSettingsComponent.h"
#include "graphics/popups/TunerMiniComponent.h"
#include "vantor_components/programs/MetadataValue.h"

namespace FooterRules
{
// Lifts low levels so they stay readable: 0.1 gives 0.9 / 1.8 = 0.5, 0.5 gives 4.5 / 5 = 0.9, and
// 1 gives 9 / 9 = 1.
float meterValue (float level) noexcept
{
    // The argument order matters: std::min returns its first argument when the comparison fails,
    // so a NaN passes through and then fails the test below.
    const float x = std::min (level, 1.0f);
    if (x > 0.0f)
        return 9.0f * x / (8.0f * x + 1.0f);
    return 0.0f;
}

bool programFlag (TessivarAudioProcessor& processor, const Vantor::String& key)
{
    return Vantor::MetadataValue::getBool (processor.getMetadataValue (key), false);
}

bool sessionFlag (TessivarAudioProcessor& processor, const Vantor::String& key)
{
    return Vantor::MetadataValue::getBool (processor.getSessionMetadataValue (key), false);
}

void toggleModulePower (TessivarAudioProcessor& processor, int parameterIndex)
{
    // juce::Array returns null for an index outside the list, so such an index changes nothing.
    if (auto* parameter = processor.getParameters()[parameterIndex])
        parameter->setValueNotifyingHost (parameter->getValue() >= 0.5f ? 0.0f : 1.0f);
}

void updateLockedCabinet (TessivarAudioProcessor& processor, int ampModelParameter, const Vantor::String& cabinetKey,
                          const Vantor::String& cabinetKey2)
{
    // Stays 0 when there is neither a program nor a parameter; the cabinet for value 0 is then
    // written.
    float v = 0.0f;
    if (auto* program = processor.findCurrentProgram())
        v = program->getParameterValue (ampModelParameter);
    else if (auto* parameter = processor.getParameters()[ampModelParameter])
        v = parameter->getValue();
    // One value serves both keys, so the two cabinets cannot end up with different names.
    const Vantor::Variant name (
        TessivarAudioProcessor::builtInCabinetName (TessivarAudioProcessor::cabinetNumberForAmpValue (v)));
    (void)processor.setMetadataValue (cabinetKey, name);
    (void)processor.setMetadataValue (cabinetKey2, name);
}

void idleTuner (TessivarAudioProcessor& processor, Vantor::juce_ext::AudioApplicationEditor& tuner,
                TunerMiniComponent& tunerMini)
{
    using Tuner = Vantor::GuitarTuner::Parameters;
    // Both are read before this tick changes any visibility, so a mini tuner shown further down
    // switches "Status" on at the next tick.
    const bool popupShowing = tuner.isShowing();
    const bool miniShowing = tunerMini.isShowing();

    const float status = processor.tuner.getParameterValue (Tuner::Status);
    // Writes only when "Status" disagrees with the screen, so a settled state causes no further
    // writes.
    if (status >= 0.5f && !popupShowing && !miniShowing)
        processor.tuner.setParameterValue (Tuner::Status, 0.0f);
    else if (status < 0.5f && (popupShowing || miniShowing))
        processor.tuner.setParameterValue (Tuner::Status, 1.0f);

    // With the flag off, "Mute" is left as it stands, not cleared.
    if (sessionFlag (processor, TessivarMetadata::Session::TunerMute))
        processor.tuner.setParameterValue (Tuner::Mute, popupShowing ? 1.0f : 0.0f);

    if (popupShowing)
        tuner.idle (false);
    tunerMini.setVisible (!popupShowing && sessionFlag (processor, TessivarMetadata::Session::TunerMiniVisibility));
    // Asked afresh because the line above may have changed it. A visible mini tuner inside a
    // hidden parent is not showing and is not idled.
    if (tunerMini.isShowing() && !popupShowing)
        tunerMini.idle (false);
}

void toggleMiniTuner (TessivarAudioProcessor& processor, TunerMiniComponent& tunerMini)
{
    // The flag must be stored along with the flip, or the next idleTuner would undo it. While the
    // popup shows, a tick keeps the mini tuner hidden, so a toggle then stores true and it appears
    // once the popup closes.
    tunerMini.setVisible (!tunerMini.isVisible());
    (void)processor.setSessionMetadataValue (TessivarMetadata::Session::TunerMiniVisibility,
                                             Vantor::Variant (tunerMini.isVisible()));
}

void idleMidiLearnPrompt (juce::Component& footer, TessivarAudioProcessor& processor, MidiSettingsComponent& popup,
                          MidiLearnAlertWindow& alert)
{
    auto* handler = processor.getMidiLearnHandler();
    // No handler counts as not learning, so a prompt that is still open gets closed.
    const bool learning = handler != nullptr && handler->isLearning();
    if (learning)
    {
        // Later ticks of the same learn stop here, so the modal state is entered once per prompt.
        if (juce::Component::getCurrentlyModalComponent() == &alert || alert.isVisible())
            return;
        // The prompt is a window of its own, on the desktop only while it shows.
        if (auto* area = footer.getTopLevelComponent(); area != nullptr && area->isShowing())
            alert.setCentrePosition (area->getScreenBounds().getCentre());
        if (!alert.isOnDesktop())
            alert.addToDesktop (juce::ComponentPeer::windowIsTemporary | juce::ComponentPeer::windowHasDropShadow);
        alert.setVisible (true);
        alert.toFront (true);
        // The completion runs after the modal state has ended, possibly after the footer has gone: then it does
        // nothing, and a learn still armed prompts again in the next editor.
        juce::Component::SafePointer<juce::Component> safeFooter (&footer);
        juce::Component::SafePointer<MidiSettingsComponent> safePopup (&popup);
        juce::Component::SafePointer<MidiLearnAlertWindow> safeAlert (&alert);
        // A plain pointer, used only after the footer check in the callback, so the processor must
        // outlive the footer.
        auto* safeProcessor = &processor;
        // The final false keeps JUCE from deleting the alert on dismissal, since it is only
        // borrowed here.
        alert.enterModalState (true,
                               juce::ModalCallbackFunction::create (
                                   [safeFooter, safePopup, safeAlert, safeProcessor] (int result)
                                   {
                                       if (safeFooter == nullptr)
                                           return;
                                       if (result == 0 && safePopup != nullptr)
                                           safePopup->refreshContent();
                                       // Runs for every result: without it a dismissed prompt
                                       // would leave the learn armed and the next tick would open
                                       // it again.
                                       safeProcessor->disableMidiLearn();
                                       if (safeAlert != nullptr)
                                       {
                                           safeAlert->setVisible (false);
                                           safeAlert->removeFromDesktop();
                                       }
                                   }),
                               false);
    }
    else if (alert.isCurrentlyModal (false))
    {
        // Modal at all, not only foremost: the other footer's prompt may lie above it.
        alert.exitModalState (0);
    }
}
} // namespace FooterRules
