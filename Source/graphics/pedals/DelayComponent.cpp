/*
 * Keeps the delay pedal's panel and the processor's parameters in step, in both directions.
 * Construction gives the controls their MIDI-learn data, binds them to parameters and hooks up the
 * edit handlers; after that, each idle tick reads the parameters back into knobs, lamps and
 * read-outs without notifying. TAP and the typed read-outs go the other way: an interval or a text
 * becomes a 0 to 1 value, is written as one change gesture, and shows on the next tick. The tap
 * calculator is a process-wide static, so taps on two panels count into the same series. Layout
 * happens apart from all this, on resize, in reference-grid coordinates.
 */
#include "graphics/pedals/DelayComponent.h"

#include "PluginProcessor/PluginProcessor.h"
#include "graphics/look_and_feel/RigloftLookAndFeel.h"
#include "graphics/pedals/PedalActions.h"
#include "graphics/resources/BinaryResources.h"
#include "vantor_audio/tempo/MonotonicClock.h"
#include "vantor_audio/tempo/TapTempoCalculator.h"
#include "vantor_components/parameters/ParameterTextToValueMapper.h"
#include "vantor_core/text/CharactersConversion.h"

#include <cmath>
#include <locale>
#include <memory>
#include <sstream>

namespace
{
// The delay's processor parameters.
constexpr int delayStatus = 5;
// These are positions in the processor's parameter list, which writeParameter() indexes directly,
// so they must follow the order in which the processor holds its parameters.
constexpr int delayTime = 6;
constexpr int delayTempo = 7;
constexpr int delayBpmSync = 8;
constexpr int delayFeedback = 9;
constexpr int delayMix = 10;
constexpr int delayHpf = 11;
constexpr int delayLpf = 12;
constexpr int delayModRate = 13;
constexpr int delayModDepth = 14;
constexpr int delayPosition = 15;

/** The "Delay Time" parameter of the delay effects (1 .. 2000 ms, linear). */
constexpr int effectDelayTime = 1;

/** Knobs and switches are drawn at this fraction of their frame. */
constexpr float delayControlScale = 0.6f;

/** The colour of the TAP text and of the time read-outs. */
const juce::Colour delayTextColour (203, 202, 202);

juce::Image delayImage (const char* name)
{
    return BinaryResources::getImage ("Delay", name);
}

// The defaults suit a control that covers its parameter's whole 0 to 1 span; TAP alone passes a
// range of its own and sets the tap flag.
MidiLearnRequest::Data delayLearnData (int target, float minimum = 0.0f, float maximum = 1.0f, bool tap = false)
{
    MidiLearnRequest::Data data;
    data.target = target;
    data.min = minimum;
    data.max = maximum;
    data.data = Vantor::Variant::null;
    data.tap = tap;
    return data;
}

// Stretches the parameter's 0 to 1 value over whatever range the knob has: 0.25 on a knob running
// from 0 to 10 gives 0.25 × 10 + 0 = 2.5.
void setDelayKnobFromParameter (juce::AudioProcessor& processor, juce::Slider& knob, int parameterIndex)
{
    const float value = PedalActions::limitedValue (processor, parameterIndex);
    const float minimum = static_cast<float> (knob.getMinimum());
    const float maximum = static_cast<float> (knob.getMaximum());
    // Silent on purpose: a notification would send the value just read back to the parameter as if
    // the user had turned the knob.
    knob.setValue (value * (maximum - minimum) + minimum, juce::dontSendNotification);
}

/** v × 1999 + 1 in single precision, the product rounded on its own (never fused with the sum): the millisecond
    read-out of a "Delay Time" value. */
int millisecondsForValue (float value)
{
    // The volatile store forces the product to be rounded to a float before the addition. Without
    // it the compiler could merge both steps into one operation with a single rounding, and a
    // result near a whole number could truncate to a different millisecond.
    const volatile float product = value * 1999.0f;
    const float sum = product + 1.0f;
    // The cast drops the fraction: 0.5 gives 999.5, then 1000.5, and reads 1000. The ends come out
    // as 1 and 2000.
    return static_cast<int> (sum);
}

/** A plain value as the delay-time parameter takes it: 1 at or above the range's maximum, 0 at or below its minimum,
    else its position in the range, in single precision. */
float normalisedInRange (float plain, float minimum, float maximum)
{
    // Testing the limits first also keeps the division sound: if both limits are equal, an
    // ordinary number returns from one of these two tests and never reaches the zero divisor. In a
    // range of 1 to 2000, 500 gives 499 / 1999, about 0.25.
    if (plain >= maximum)
        return 1.0f;
    if (plain <= minimum)
        return 0.0f;
    return (plain - minimum) / (maximum - minimum);
}

/** Whether the whole text reads as one finite number, the way formatted input reads a double. */
bool isFiniteNumberText (const juce::String& text)
{
    const char* utf8 = text.toRawUTF8();
    if (!Vantor::Characters::Conversion::isNumber (utf8))
        return false;
    std::istringstream stream (utf8);
    // The classic locale fixes the decimal point as a dot, whatever global locale the host has
    // set; a stream otherwise takes on the global one.
    stream.imbue (std::locale::classic());
    double value = 0.0;
    stream >> value;
    return std::isfinite (value);
}

// Hands out the holder itself, so that tapped() can create the calculator in it while
// getTapTempo() just looks. Being static, it outlives the panels, and a calculator once made is
// kept when a panel closes.
std::unique_ptr<Vantor::TapTempoCalculator>& delayTapTempo()
{
    static std::unique_ptr<Vantor::TapTempoCalculator> calculator;
    return calculator;
}

// A plain function with the TapClock signature, so that its address can be the initial value of
// the replaceable clock.
long long delayDefaultTapClock()
{
    return Vantor::MonotonicClock::getMilliseconds();
}
} // namespace

// Shared by all panels, so replacing it changes the clock for each of them. tapped() calls it
// without a check, so it must not be null.
DelayComponent::TapClock DelayComponent::tapClock = &delayDefaultTapClock;

// The caller gets a borrowed pointer and must not delete it.
Vantor::TapTempoCalculator* DelayComponent::getTapTempo() noexcept
{
    return delayTapTempo().get();
}

// The processor is kept by reference and used on each tick and edit, so it must outlive the panel.
DelayComponent::DelayComponent (TessivarAudioProcessor& processorToUse, const juce::String& name)
    : Vantor::juce_ext::AudioApplicationEditor (processorToUse, name), processor (processorToUse),
      delayTimeKnob (delayImage ("knobDelay.png"), 111, false, {}, false),
      delayTempoKnob (delayImage ("knobDelay.png"), 111, false, {}, false),
      mixKnob (delayImage ("knobDelay.png"), 111, false, {}, false),
      feedbackKnob (delayImage ("knobDelay.png"), 111, false, {}, false),
      hpfKnob (delayImage ("knobDelay.png"), 111, false, {}, false),
      lpfKnob (delayImage ("knobDelay.png"), 111, false, {}, false),
      modRateKnob (delayImage ("knobDelay.png"), 111, false, {}, false),
      modDepthKnob (delayImage ("knobDelay.png"), 111, false, {}, false),
      bpmSyncButton (delayImage ("buttonDelayBPM.png"), false, {}, false),
      positionSwitch (delayImage ("buttonDelayPrePost.png"), true, {}, false), tapButton ({}),
      delayTimeMsLabel ({}, {}), delayTimeBeatLabel ({}, {}),
      footswitch (BinaryResources::getImage ("buttonStompFootswitchUniversal.png"), false, {}, false),
      powerLed (delayImage ("indicatorDelayPower.png"), false, {}, false),
      preLed (delayImage ("indicatorDelayLED.png"), false, {}, false),
      postLed (delayImage ("indicatorDelayLED.png"), false, {}, false), mixValueLabel (nullptr),
      feedbackValueLabel (nullptr), hpfValueLabel (nullptr), lpfValueLabel (nullptr), modRateValueLabel (nullptr),
      modDepthValueLabel (nullptr)
{
    // The lamps get no learn data; their parameters can be learned on the footswitch and the
    // position switch.
    delayTimeKnob.setMidiLearn (&processor, delayLearnData (delayTime), nullptr);
    delayTempoKnob.setMidiLearn (&processor, delayLearnData (delayTempo), nullptr);
    mixKnob.setMidiLearn (&processor, delayLearnData (delayMix), nullptr);
    feedbackKnob.setMidiLearn (&processor, delayLearnData (delayFeedback), nullptr);
    hpfKnob.setMidiLearn (&processor, delayLearnData (delayHpf), nullptr);
    lpfKnob.setMidiLearn (&processor, delayLearnData (delayLpf), nullptr);
    modRateKnob.setMidiLearn (&processor, delayLearnData (delayModRate), nullptr);
    modDepthKnob.setMidiLearn (&processor, delayLearnData (delayModDepth), nullptr);
    bpmSyncButton.setMidiLearn (&processor, delayLearnData (delayBpmSync), nullptr);
    positionSwitch.setMidiLearn (&processor, delayLearnData (delayPosition), nullptr);
    footswitch.setMidiLearn (&processor, delayLearnData (delayStatus), nullptr);
    // A controller learned on TAP becomes a tap binding: its message interval over 1 .. 2000 ms sets the time.
    tapButton.setMidiLearn (&processor, delayLearnData (delayTime, 1.0f, 2000.0f, true), nullptr);

    tapButton.setButtonText ("TAP");
    tapButton.setColour (juce::TextButton::textColourOffId, delayTextColour);

    for (AutoResizableLabel* label : { &delayTimeMsLabel, &delayTimeBeatLabel })
    {
        label->setFont (juce::Font (RigloftLookAndFeel::Fonts::getDefaultFontItalic()), 0.9f);
        label->setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);
        label->setColour (juce::Label::textColourId, delayTextColour);
        // A single or a double click opens the editor, and the final false means that losing the
        // focus commits the text instead of discarding it, which then runs the handlers set below.
        label->setEditable (true, true, false);
    }

    // Capturing this is sound because the three controls are members and are destroyed together
    // with the panel.
    tapButton.onClick = [this] { tapped(); };
    delayTimeMsLabel.onTextChange = [this] { millisecondsEdited(); };
    delayTimeBeatLabel.onTextChange = [this] { noteValueEdited(); };

    addMakeVisibleAndBind (delayTimeKnob, delayTime, -1);
    addMakeVisibleAndBind (delayTempoKnob, delayTempo, -1);
    addMakeVisibleAndBind (mixKnob, delayMix, -1);
    addMakeVisibleAndBind (feedbackKnob, delayFeedback, -1);
    addMakeVisibleAndBind (hpfKnob, delayHpf, -1);
    addMakeVisibleAndBind (lpfKnob, delayLpf, -1);
    addMakeVisibleAndBind (modRateKnob, delayModRate, -1);
    addMakeVisibleAndBind (modDepthKnob, delayModDepth, -1);
    addMakeVisibleAndBind (bpmSyncButton, delayBpmSync, -1);
    addMakeVisibleAndBind (footswitch, delayStatus, -1);
    addMakeVisibleAndBind (positionSwitch, delayPosition, -1);
    // Lamps are bound like switches, so one parameter can have several controls: the status has
    // two, the position three.
    addMakeVisibleAndBind (powerLed, delayStatus, -1);
    addMakeVisibleAndBind (preLed, delayPosition, -1);
    addMakeVisibleAndBind (postLed, delayPosition, -1);

    // TAP is listened to rather than bound: a click carries a moment and not a value, and tapped()
    // works out what to write.
    addMakeVisibleAndListen (tapButton, -1);
    // Both time read-outs start hidden; the first onIdle() shows the one that matches the sync
    // mode.
    addChildComponent (delayTimeMsLabel, -1);
    addChildComponent (delayTimeBeatLabel, -1);

    using Mapper = Vantor::ParameterTextToValueMapper;
    mixKnob.attachValueLabel (&mixValueLabel, Mapper (0.0f, 100.0f, Vantor::linearScale, 1, "%"));
    feedbackKnob.attachValueLabel (&feedbackValueLabel, Mapper (0.0f, 100.0f, Vantor::linearScale, 1, "%"));
    hpfKnob.attachValueLabel (&hpfValueLabel, Mapper (20.0f, 1000.0f, Vantor::bentScale, 0, "Hz"));
    lpfKnob.attachValueLabel (&lpfValueLabel, Mapper (1000.0f, 22050.0f, Vantor::bentScale, 0, "Hz"));
    modRateKnob.attachValueLabel (&modRateValueLabel, Mapper (0.1f, 10.0f, Vantor::linearScale, 1, "Hz"));
    modDepthKnob.attachValueLabel (&modDepthValueLabel, Mapper (0.0f, 100.0f, Vantor::linearScale, 1, "%"));
    // These start hidden too, but onIdle() leaves them alone: it is the attachment to a knob that
    // drives them.
    for (KnobListeningValueLabel* label : { &mixValueLabel, &feedbackValueLabel, &hpfValueLabel, &lpfValueLabel,
                                            &modRateValueLabel, &modDepthValueLabel })
        addChildComponent (*label, -1);

    // Titles are what a screen reader announces. These three controls are not bound to a
    // parameter, so they are named by hand.
    tapButton.setTitle ("Delay Tap Tempo");
    delayTimeMsLabel.setTitle ("Delay Time Millisecond Value");
    delayTimeBeatLabel.setTitle ("Delay Time Synced Beat Value");

    // The pre lamp is lit for the opposite of its parameter: a click flips the parameter instead of writing the
    // lamp's own new state. The binding's title stays.
    preLed.onClick = PedalActions::makeFlipAction (processor, delayPosition);

    setReferenceSize (referenceWidth, referenceHeight);
}

DelayComponent::~DelayComponent() = default;

const Vantor::ProgrammableComponent& DelayComponent::getFirstDelayEffect() const noexcept
{
    // Consulted for the range and the current value; changes go through the processor's parameter
    // instead, so that the host hears of them.
    return processor.preDelayLeft;
}

void DelayComponent::paint (juce::Graphics& g)
{
    const juce::Image skin = delayImage ("DelaySkin.png");
    // Fills the panel without regard to the picture's proportions. The final false draws the
    // picture's own colours rather than using its alpha as a mask for the current brush.
    g.drawImage (skin, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit, false);
}

void DelayComponent::onResize()
{
    // Without a helper there is no grid to place anything on, so the layout is skipped.
    const auto* helper = getResizeHelper();
    if (helper == nullptr)
        return;

    juce::Component* const scaled[] = { &delayTimeKnob, &delayTempoKnob, &mixKnob,      &feedbackKnob,  &hpfKnob,
                                        &lpfKnob,       &modRateKnob,    &modDepthKnob, &bpmSyncButton, &positionSwitch,
                                        &footswitch,    &powerLed,       &preLed,       &postLed };
    // Each call replaces the earlier transform instead of adding to it, so repeated resizes do not
    // shrink the controls further. A frame 100 wide shows as 60.
    for (auto* control : scaled)
        control->setTransform (juce::AffineTransform::scale (delayControlScale));

    tapButton.setSize (50, 25);
    for (AutoResizableLabel* label : { &delayTimeMsLabel, &delayTimeBeatLabel })
    {
        label->setSize (57, 20);
        // Lets a long text be squeezed to half its width before it is cut short.
        label->setMinimumHorizontalScale (0.5f);
        label->setJustificationType (juce::Justification::centred);
    }

    helper->setCenter (mixKnob, 97, 169);
    helper->setCenter (feedbackKnob, 184, 169);
    // The free and the synced time knob share one spot, which works because onIdle() shows exactly
    // one of them.
    helper->setCenter (delayTimeKnob, 271, 169);
    helper->setCenter (delayTempoKnob, 271, 169);
    helper->setCenter (bpmSyncButton, 184, 109);
    helper->setCenter (lpfKnob, 97, 288);
    helper->setCenter (positionSwitch, 184, 293);
    helper->setCenter (hpfKnob, 271, 288);
    helper->setCenter (modDepthKnob, 97, 407);
    helper->setCenter (modRateKnob, 271, 407);
    helper->setCenter (footswitch, 183, 488);
    helper->setCenter (powerLed, 183, 447);
    // The lamps sit 45 units above and below the position switch at 293: 248 for pre, 338 for
    // post.
    helper->setCenter (preLed, 184, 248);
    helper->setCenter (postLed, 184, 338);
    // Each value label sits 47 units above its knob, for example 169 - 47 = 122, so a knob and its
    // label have to be moved together.
    helper->setCenterPreservingSize (mixValueLabel, 97, 122);
    helper->setCenterPreservingSize (feedbackValueLabel, 184, 122);
    helper->setCenterPreservingSize (lpfValueLabel, 97, 241);
    helper->setCenterPreservingSize (hpfValueLabel, 271, 241);
    helper->setCenterPreservingSize (modDepthValueLabel, 97, 360);
    helper->setCenterPreservingSize (modRateValueLabel, 271, 360);
    helper->setCenter (delayTimeMsLabel, 270, 111);
    helper->setCenter (delayTimeBeatLabel, 269, 111);
    helper->setCenter (tapButton, helper->getReferenceWidth() / 2, 37);
}

// Parameters are the one source of truth here, so a change from elsewhere, such as host
// automation, appears on the next tick without any extra wiring.
void DelayComponent::onIdle()
{
    setDelayKnobFromParameter (processor, mixKnob, delayMix);
    setDelayKnobFromParameter (processor, delayTimeKnob, delayTime);
    setDelayKnobFromParameter (processor, delayTempoKnob, delayTempo);
    setDelayKnobFromParameter (processor, feedbackKnob, delayFeedback);
    setDelayKnobFromParameter (processor, lpfKnob, delayLpf);
    setDelayKnobFromParameter (processor, hpfKnob, delayHpf);
    setDelayKnobFromParameter (processor, modRateKnob, delayModRate);
    setDelayKnobFromParameter (processor, modDepthKnob, delayModDepth);

    positionSwitch.setToggleState (PedalActions::isOn (processor, delayPosition), juce::dontSendNotification);
    footswitch.setToggleState (PedalActions::isOn (processor, delayStatus), juce::dontSendNotification);
    powerLed.setToggleState (PedalActions::isOn (processor, delayStatus), juce::dontSendNotification);
    bpmSyncButton.setToggleState (PedalActions::isOn (processor, delayBpmSync), juce::dontSendNotification);
    // Inverted against the post lamp, so that one of the two is lit at any time.
    preLed.setToggleState (!PedalActions::isOn (processor, delayPosition), juce::dontSendNotification);
    postLed.setToggleState (PedalActions::isOn (processor, delayPosition), juce::dontSendNotification);

    // Sync swaps the whole time section: knob, read-out and TAP, which has no counterpart in sync
    // mode.
    const bool sync = PedalActions::isOn (processor, delayBpmSync);
    delayTimeKnob.setVisible (!sync);
    delayTempoKnob.setVisible (sync);
    delayTimeMsLabel.setVisible (!sync);
    delayTimeBeatLabel.setVisible (sync);
    tapButton.setVisible (!sync);

    // Skipped during an edit, or the tick would overwrite what the user is typing.
    if (!delayTimeMsLabel.isBeingEdited())
    {
        // A value of 0.25 gives 499.75 + 1 = 500.75 and reads "500 ms".
        const int milliseconds = millisecondsForValue (PedalActions::limitedValue (processor, delayTime));
        const juce::String text = juce::String (milliseconds) + " ms";
        delayTimeMsLabel.setText (text, juce::dontSendNotification);
        // The description repeats the text for screen readers.
        delayTimeMsLabel.setDescription (text);
    }

    if (!delayTimeBeatLabel.isBeingEdited())
    {
        // Turns the continuous parameter value into an entry of the signature table;
        // noteValueEdited() goes the opposite way through delaySignatureValue().
        const juce::String& text =
            TessivarAudioProcessor::getDelaySignatures()[TessivarAudioProcessor::delaySignatureIndexForValue (
                PedalActions::limitedValue (processor, delayTempo))];
        delayTimeBeatLabel.setText (text, juce::dontSendNotification);
        delayTimeBeatLabel.setDescription (text);
    }
}

// The begin and end calls must stay paired around the write, since hosts use them to record an
// edit as one step. The value has to be normalised already, and the index is not checked.
void DelayComponent::writeParameter (int index, float value)
{
    juce::AudioProcessorParameter& parameter = *processor.getParameters()[index];
    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost (value);
    parameter.endChangeGesture();
}

void DelayComponent::tapped()
{
    auto& calculator = delayTapTempo();
    if (calculator == nullptr)
        calculator = std::make_unique<Vantor::TapTempoCalculator> (3, 3000, 2.0, 960.0);
    // A tap that does not complete a series ends here and leaves the delay time as it was.
    if (!calculator->tapAsync (tapClock()))
        return;

    // Taps 500 ms apart give about 0.25 in a range of 1 to 2000. The calculator accepts intervals
    // up to 3000 ms, so one of 2500 is clamped to the maximum, 1.
    const Vantor::Range<float>& range = getFirstDelayEffect().getParameterRange (effectDelayTime);
    const float rate = static_cast<float> (calculator->getTapRateMillis());
    writeParameter (delayTime, normalisedInRange (rate, range.minimum, range.maximum));
}

void DelayComponent::millisecondsEdited()
{
    const juce::String text = delayTimeMsLabel.getText();
    const Vantor::ProgrammableComponent& effect = getFirstDelayEffect();
    // Refused text is replaced at once by the effect's present value, without notifying, as that
    // would call this handler again.
    if (!isFiniteNumberText (text))
    {
        const float current = effect.getParameterValueInRange (effectDelayTime);
        // Converting an infinite or NaN float to int is undefined in C++, hence the fallback to 0.
        const int milliseconds = std::isfinite (current) ? static_cast<int> (current) : 0;
        delayTimeMsLabel.setText (juce::String (milliseconds) + " ms", juce::dontSendNotification);
        return;
    }

    const Vantor::Range<float>& range = effect.getParameterRange (effectDelayTime);
    const float typed = Vantor::Characters::Conversion::toNumber<float> (text.toRawUTF8());
    // Out-of-range entries are clamped, not refused: in a range of 1 to 2000, 3000 becomes 1 and 0
    // becomes 0. The next tick then rewrites the label with its unit.
    writeParameter (delayTime, normalisedInRange (typed, range.minimum, range.maximum));
}

void DelayComponent::noteValueEdited()
{
    const juce::String text = delayTimeBeatLabel.getText();
    const juce::String* signatures = TessivarAudioProcessor::getDelaySignatures();
    bool matched = false;
    // The bound has to equal the length of the signature table, which arrives as a bare pointer.
    for (int i = 0; i < 21; ++i)
    {
        if (text.equalsIgnoreCase (signatures[i]))
        {
            writeParameter (delayTempo, TessivarAudioProcessor::delaySignatureValue (i));
            matched = true;
        }
    }
    // Unknown text gives way to the entry now in force, so the read-out does not keep a note value
    // that was not applied.
    if (!matched)
    {
        const int entry =
            TessivarAudioProcessor::delaySignatureIndexForValue (PedalActions::limitedValue (processor, delayTempo));
        delayTimeBeatLabel.setText (signatures[entry], juce::dontSendNotification);
    }
}
