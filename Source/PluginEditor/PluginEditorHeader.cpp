// The header bar's actions and the idle pass that keeps the header, the views and the footers in step with the
// processor.
#include "PluginEditor/PluginEditor.h"

#include "PluginProcessor/PluginProcessor.h"
#include "PluginProperties/PluginProperties.h"
#include "vantor_audio/juce_ext/JuceStrings.h"
#include "vantor_audio/tempo/TapTempoCalculator.h"
#include "vantor_core/text/CharactersConversion.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <locale>
#include <sstream>
#include <vector>

namespace
{

using Metadata = TessivarAudioProcessor::Metadata;

// Turns clicks and choices in the header into stored metadata, session values or parameter
// changes, while onIdle repeatedly reads these back and brings the controls into line. That pass
// therefore also shows changes that did not come from the header, such as a program change or an
// automated mixer mode. It updates the controls without notifications, so showing a value does not
// store it again. The tap-tempo calculator and the list of manual viewers are function statics,
// shared by the editors in the process and outliving each of them.
constexpr double defaultTempo = 120.0;
// Typed tempos are clamped to this range, and the tap calculator is given the same two limits.
constexpr double minimumTempo = 2.0;
constexpr double maximumTempo = 960.0;
constexpr int tapHistorySize = 3;
constexpr long long tapMaximumIntervalMs = 3000;

// Holds null until the first tap creates the calculator, so its readers must allow for that.
std::unique_ptr<Vantor::TapTempoCalculator>& tapTempoCalculatorSlot()
{
    static std::unique_ptr<Vantor::TapTempoCalculator> calculator;
    return calculator;
}

/** The viewers the manual button started, kept until they end so that none stays behind as a zombie. */
std::vector<std::unique_ptr<juce::ChildProcess>>& manualViewers()
{
    static std::vector<std::unique_ptr<juce::ChildProcess>> viewers;
    return viewers;
}

void reapManualViewers()
{
    auto& viewers = manualViewers();
    // In JUCE's POSIX version isRunning polls the child without waiting, and that poll is what
    // collects one that has ended. Dropping the object afterwards only frees memory.
    viewers.erase (std::remove_if (viewers.begin(), viewers.end(),
                                   [] (const std::unique_ptr<juce::ChildProcess>& viewer) { return ! viewer->isRunning(); }),
                   viewers.end());
}

/** The first executable file of that name in the absolute folders of PATH; an empty file when there is none. */
juce::File findOnPath (const juce::String& name)
{
    const auto folders = juce::StringArray::fromTokens (juce::SystemStats::getEnvironmentVariable ("PATH", {}), ":", {});
    for (const auto& folder : folders)
    {
        // Relative and empty entries are skipped, as they would depend on the host's working
        // directory: with "bin:/usr/bin" only /usr/bin is searched.
        if (! juce::File::isAbsolutePath (folder))
            continue;
        const juce::File candidate = juce::File (folder).getChildFile (name);
        struct stat info;
        // Folders usually carry the execute bit too, so the permission test alone would accept a
        // folder of that name. stat follows symbolic links, so a link to an executable file
        // counts.
        if (::stat (candidate.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode) &&
            ::access (candidate.getFullPathName().toRawUTF8(), X_OK) == 0)
            return candidate;
    }
    return {};
}

// False for a missing path and for a folder; a symbolic link is judged by its target.
bool isRegularManualFile (const juce::File& file)
{
    struct stat info;
    return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
}

/** The text as one number, read as a standard stream reads it (classic locale). */
double readNumber (const juce::String& text)
{
    // The classic locale makes the point the decimal sign whatever the host has set globally, so
    // "120.5" does not stop at 120. Text without a leading number gives 0, which the caller's
    // clamp raises to the minimum.
    std::istringstream stream (text.toStdString());
    stream.imbue (std::locale::classic());
    double value = 0.0;
    stream >> value;
    return value;
}

} // namespace

// Returns a borrowed pointer, null before the first tap; the static slot keeps ownership.
Vantor::TapTempoCalculator* TessivarAudioProcessorEditor::getTapTempoCalculator() noexcept
{
    return tapTempoCalculatorSlot().get();
}

//==============================================================================
void TessivarAudioProcessorEditor::onRoutingSelectorClicked()
{
    // Items 2 and 3 need two output channels. With a single channel the first item is selected
    // silently, and the stored routing stays untouched.
    const int outputs = processor.getTotalNumOutputChannels();
    routingSelector.setItemEnabled (2, outputs >= 2);
    routingSelector.setItemEnabled (3, outputs >= 2);
    if (outputs == 1)
    {
        routingSelector.setSelectedItemIndex (0, juce::dontSendNotification);
        return;
    }
    const Vantor::Variant routing = application.getMetadataValue (Metadata::Routing);
    if (! routing.isString())
        return;
    const juce::String text = Vantor::juce_ext::toJuceString (routing.stringValue());
    for (int index = 0; index < routingSelector.getNumItems(); ++index)
    {
        if (routingSelector.getItemText (index) == text)
        {
            // The notification arrives later and makes comboBoxChanged store the same text again.
            // Until then onIdle leaves the selector's text alone.
            routingSelector.setSelectedItemIndex (index, juce::sendNotificationAsync);
            return;
        }
    }
}

void TessivarAudioProcessorEditor::onResizeButtonClicked()
{
    const double ratio = getResizeHelper()->getRatio();
    // Steps through 0.5, 0.75 and 1.0 and back to 0.5. The limits lie slightly below the steps
    // because sizes are cut to whole pixels: a ratio of 0.749 still counts as 0.75 and leads to
    // 1.0.
    const double scale = ratio < 0.74 ? 0.75 : (ratio < 0.99 ? 1.0 : 0.5);
    const auto* helper = getResizeHelper();
    setSize (int (helper->getReferenceWidth() * scale), int (helper->getReferenceHeight() * scale));
}

void TessivarAudioProcessorEditor::onTempoFieldChanged()
{
    const juce::String text = tempoField.getText();
    // Text that is no number is not merely ignored: it stores 120 and puts that into the field, so
    // the two agree.
    if (! Vantor::Characters::Conversion::isNumber (text.toRawUTF8()))
    {
        application.setMetadataValue (Metadata::PresetBPM, Vantor::Variant (defaultTempo));
        tempoField.setText ("120.0", juce::dontSendNotification);
        return;
    }
    // Out-of-range input is stored at the nearest limit: "1000" becomes 960 and "1" becomes 2.
    const double tempo = juce::jlimit (minimumTempo, maximumTempo, readNumber (text));
    application.setMetadataValue (Metadata::PresetBPM, Vantor::Variant (tempo));
}

void TessivarAudioProcessorEditor::onTapTempoClicked()
{
    auto& calculator = tapTempoCalculatorSlot();
    if (calculator == nullptr)
        calculator = std::make_unique<Vantor::TapTempoCalculator> (tapHistorySize, tapMaximumIntervalMs, minimumTempo, maximumTempo);
    // The tempo is stored only when the calculator reports true for this tap; otherwise the
    // previous one stays.
    if (calculator->tapAsync (tapClock()))
        application.setMetadataValue (Metadata::PresetBPM, Vantor::Variant (calculator->getBpm()));
}

// Takes the parameter's normalised value, 0 for normal and 1 for mixer mode. The gesture calls
// around the change let the host record it as one complete user edit.
void TessivarAudioProcessorEditor::setMixerMode (float value)
{
    auto* parameter = processor.getParameters()[TessivarAudioProcessor::Parameter::mixerMode];
    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (value);
    parameter->endChangeGesture();
}

void TessivarAudioProcessorEditor::onMixerModeClicked()
{
    // The toggle state still tells the mode before the click, so "on" means mixer mode is to be
    // left. onIdle sets the toggle itself once it reads the new parameter value.
    if (mixerModeButton.getToggleState())
    {
        setMixerMode (0.0f);
        // The B views belong to mixer mode only, so leaving it moves to the matching A view.
        if (activeView == View::AmpB)
            setActiveView (View::AmpA);
        else if (activeView == View::CabB)
            setActiveView (View::CabA);
        mixerModeButton.setButtonText ("Normal Mode");
    }
    else
    {
        setMixerMode (1.0f);
        mixerModeButton.setButtonText ("Mixer Mode");
    }
}

bool TessivarAudioProcessorEditor::openManual (const juce::File& manual)
{
    // Collects viewers that have ended before another one may be added to the list.
    reapManualViewers();
    if (! isRegularManualFile (manual))
        return false;
    // Started without a shell, the path its one argument: nothing in the path is ever interpreted. JUCE's
    // ChildProcess reports success once it has forked, so the viewer is looked for first; its output goes nowhere
    // (a viewer left holding a pipe of ours would die of SIGPIPE once we let go of it).
    const juce::File opener = findOnPath ("xdg-open");
    if (opener == juce::File())
        return false;
    auto viewer = std::make_unique<juce::ChildProcess>();
    if (! viewer->start (juce::StringArray{ opener.getFullPathName(), manual.getFullPathName() }, 0))
        return false;
    // The object is kept only after a successful start, and has to be, since polling it later is
    // how the ended process is collected.
    manualViewers().push_back (std::move (viewer));
    return true;
}

void TessivarAudioProcessorEditor::onManualClicked()
{
    const auto& manual = PluginProperties::getInstance().getApplicationManualFile();
    // One message covers each reason openManual returns false: no regular file at the path, no
    // opener found on PATH, or a viewer that could not be started.
    if (! openManual (juce::File (Vantor::juce_ext::toJuceString (manual.getFullPath()))))
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "Error",
                                                "Manual not found, please reinstall the plug-in", "OK", this, nullptr);
}

void TessivarAudioProcessorEditor::onRoutingLockClicked()
{
    // Locking copies the present routing into the session. A null value there means unlocked,
    // which is how onIdle tells the two states apart.
    if (routingLockButton.getToggleState())
    {
        application.setSessionMetadataValue (Metadata::Session::RoutingLocked, application.getMetadataValue (Metadata::Routing));
        return;
    }
    // The processor refuses "Routing" while the lock holds a value: clear it first, then hand its routing over.
    const Vantor::Variant locked = application.getSessionMetadataValue (Metadata::Session::RoutingLocked);
    // Must come after the read above, because it erases the only copy of the locked routing.
    application.setSessionMetadataValue (Metadata::Session::RoutingLocked, Vantor::Variant::null);
    application.setMetadataValue (Metadata::Routing, locked);
}

//==============================================================================
void TessivarAudioProcessorEditor::sliderValueChanged (juce::Slider*) {}

void TessivarAudioProcessorEditor::buttonClicked (juce::Button* button)
{
    if (button == &previousPresetButton || button == &nextPresetButton)
        switchPreset (button == &nextPresetButton);
    else if (button == &manualButton)
        onManualClicked();
    else if (button == &routingLockButton)
        onRoutingLockClicked();
}

void TessivarAudioProcessorEditor::comboBoxChanged (juce::ComboBox* comboBox)
{
    if (comboBox == &presetSelector)
        onPresetChosen (presetSelector.getSelectedId());
    else if (comboBox == &routingSelector)
    {
        // Routing is stored as the item's text, not its id, so the item texts double as stored
        // values; renaming an item would keep older values from matching it.
        const juce::String text = routingSelector.getText();
        application.setMetadataValue (Metadata::Routing, Vantor::Variant (Vantor::juce_ext::fromJuceString (text)));
    }
}

//==============================================================================
void TessivarAudioProcessorEditor::onIdle()
{
    juce::ScopedNoDenormals noDenormals;
    reapManualViewers();

    // 1
    const Vantor::Program* program = processor.findCurrentProgram();
    // Without a program the name is empty, so a selector still showing an old name gets refreshed.
    const juce::String programName = program != nullptr ? Vantor::juce_ext::toJuceString (program->getName()) : juce::String();
    if (presetSelector.getText() != programName)
        refreshPresetSelector (true);

    // 2-3: the routing shown follows the lock, else the program; one output channel shows "Mono" only.
    const Vantor::Variant locked = application.getSessionMetadataValue (Metadata::Session::RoutingLocked);
    const bool isLocked = ! locked.isNull();
    routingSelector.setEnabled (! isLocked);
    // A pending update is a choice comboBoxChanged has not handled yet. Writing the stored routing
    // now would replace the chosen text before it is read.
    if (! routingSelector.isUpdatePending())
    {
        if (isLocked)
        {
            if (locked.isString())
                routingSelector.setText (Vantor::juce_ext::toJuceString (locked.stringValue()), juce::dontSendNotification);
        }
        else if (program != nullptr)
        {
            const Vantor::Variant routing = application.getMetadataValue (Metadata::Routing);
            if (routing.isString())
                routingSelector.setText (Vantor::juce_ext::toJuceString (routing.stringValue()), juce::dontSendNotification);
        }
    }
    // Runs after the routing text is set, so a single output channel has the last word over both
    // lock and program.
    if (processor.getTotalNumOutputChannels() <= 1 && routingSelector.getSelectedId() != 1)
        routingSelector.setSelectedId (1, juce::dontSendNotification);

    // 4-6
    const float mixerMode = processor.getParameters()[TessivarAudioProcessor::Parameter::mixerMode]->getValue();
    // The test for a program comes first, so the current bank is asked for its size only when
    // there is one. With a single preset there is nothing to step to.
    const bool canStep = program != nullptr && processor.getProgramBanks().getDefaultProgramBank().size() >= 2;
    previousPresetButton.setEnabled (canStep);
    nextPresetButton.setEnabled (canStep);
    routingLockButton.setToggleState (isLocked, juce::dontSendNotification);

    // 7-8
    for (Vantor::juce_ext::AudioApplicationEditor* view :
         std::initializer_list<Vantor::juce_ext::AudioApplicationEditor*>{ &pedalsView, &ampAView, &ampBView, &cabAView, &cabBView, &equalizerView })
        view->idle (false);
    // Evaluated after the views' idle calls, so a selector shown or hidden there counts in the
    // same pass.
    mixerModeButton.setVisible (! (ampAView.modelSelector.isVisible() || ampBView.modelSelector.isVisible()));

    // 9
    if (mixerMode >= 0.5f)
    {
        mixerModeButton.setToggleState (true, juce::dontSendNotification);
        mixerModeButton.setButtonText ("Mixer Mode");
        footerMixer.setVisible (true);
        footer.setVisible (false);
        footerMixer.idle (false);
    }
    else
    {
        // Repeats the fallback of onMixerModeClicked for a mode changed without the button, for
        // instance by host automation.
        if (activeView == View::AmpB)
            setActiveView (View::AmpA);
        if (activeView == View::CabB)
            setActiveView (View::CabA);
        mixerModeButton.setToggleState (false, juce::dontSendNotification);
        mixerModeButton.setButtonText ("Normal Mode");
        footerMixer.setVisible (false);
        footer.setVisible (true);
        footer.idle (false);
    }

    // 10
    const double ratio = getResizeHelper()->getRatio();
    const Vantor::Variant sessionScale = application.getSessionMetadataValue (Metadata::Session::GUIScalingFactor);
    // A stored integer 1 reads as 1.0. A missing or non-numeric value becomes NaN, which equals no
    // ratio, so the present ratio is written on that pass.
    const double scale = sessionScale.isInteger() ? double (sessionScale.intValue())
                                                 : (sessionScale.isNumeric() ? sessionScale.doubleValue() : std::nan (""));
    if (! (scale == ratio))
        application.setSessionMetadataValue (Metadata::Session::GUIScalingFactor, Vantor::Variant (ratio));

    // 11
    if (showsTempo())
    {
        // Remains the shown tempo when the position, or the tempo in it, is absent.
        double tempo = defaultTempo;
        if (const auto position = processor.getPlayHead()->getPosition())
            if (const auto bpm = position->getBpm())
                tempo = *bpm;
        // The field is rewritten only when the tempo differs from the one last shown, so that the
        // pass does not overwrite text while the user types. A tempo of 128.04 appears as "128.0",
        // yet the exact value is remembered for the comparison.
        if (! (tempo == lastShownTempo))
        {
            tempoField.setText (juce::String (tempo, 1), juce::dontSendNotification);
            lastShownTempo = tempo;
        }
    }
}
