/*
 * Builds and runs the front plate of one amp model. The constructor loads an image strip for each
 * control, offers MIDI learn, binds the knobs and switches to processor parameters and adds the
 * lamps as plain click listeners. Bound controls write through their bindings, while lamp and
 * power clicks go through buttonClicked to the base class's write helpers. In the other direction
 * onIdle reads the parameters and sets the controls without notification, so a change from the
 * host shows up and is not written back. The knob pointers, knobLocals, valueLabels and both
 * centre tables share one index order.
 */
#include "graphics/amps/Amp6Component.h"

#include "graphics/resources/BinaryResources.h"

namespace
{
const juce::String amp6Folder ("Amp 6");
constexpr int amp6KnobFrames = 111;
constexpr int amp6ShapeStates = 3;

juce::Image amp6Image (const char* name)
{
    return BinaryResources::getImage (amp6Folder, name);
}

// Reference centres on the 1600 x 900 canvas, the knobs and their labels in member order.
// clang-format off
constexpr std::array<juce::Point<int>, 16> amp6KnobCentres{ {
    { 273, 574 }, { 355, 574 }, { 437, 574 },                                // OD drive, tone, level
    { 647, 530 }, { 729, 530 }, { 811, 530 }, { 893, 530 }, { 975, 530 },   // channel 1
    { 647, 618 }, { 729, 618 }, { 811, 618 }, { 893, 618 }, { 975, 618 },   // channel 2
    { 1126, 574 }, { 1208, 574 }, { 1290, 574 },                             // master, presence, depth
} };
// Entry k belongs to the knob at entry k of the table above. A channel 1 label sits 40 units above
// its knob (530 - 40 = 490) and a channel 2 label 40 below (618 + 40 = 658), which keeps the space
// between the two rows free of labels. The remaining labels sit 60 below their knobs (574 + 60 =
// 634).
constexpr std::array<juce::Point<int>, 16> amp6LabelCentres{ {
    { 273, 634 }, { 355, 634 }, { 437, 634 },
    { 647, 490 }, { 729, 490 }, { 811, 490 }, { 893, 490 }, { 975, 490 },   // above their row
    { 647, 658 }, { 729, 658 }, { 811, 658 }, { 893, 658 }, { 975, 658 },   // below their row
    { 1126, 634 }, { 1208, 634 }, { 1290, 634 },
} };
// clang-format on
} // namespace

Amp6Component::Amp6Component (TessivarAudioProcessor& processorToUse, const Vantor::ParameterBinder& binderToCopy,
                              const juce::String& name)
    : BaseAmpComponent (processorToUse, binderToCopy, name),
      odDriveKnob (amp6Image ("KnobAmp6ODDrive.png"), amp6KnobFrames, false, {}, false),
      odToneKnob (amp6Image ("KnobAmp6ODTone.png"), amp6KnobFrames, false, {}, false),
      odLevelKnob (amp6Image ("KnobAmp6ODLevel.png"), amp6KnobFrames, false, {}, false),
      ch1GainKnob (amp6Image ("KnobAmp6CH1Gain.png"), amp6KnobFrames, false, {}, false),
      ch1BassKnob (amp6Image ("KnobAmp6CH1Bass.png"), amp6KnobFrames, false, {}, false),
      ch1MidsKnob (amp6Image ("KnobAmp6CH1Mids.png"), amp6KnobFrames, false, {}, false),
      ch1TrebleKnob (amp6Image ("KnobAmp6CH1Treble.png"), amp6KnobFrames, false, {}, false),
      ch1VolumeKnob (amp6Image ("KnobAmp6CH1Volume.png"), amp6KnobFrames, false, {}, false),
      ch2GainKnob (amp6Image ("KnobAmp6CH2Gain.png"), amp6KnobFrames, false, {}, false),
      ch2BassKnob (amp6Image ("KnobAmp6CH2Bass.png"), amp6KnobFrames, false, {}, false),
      ch2MidsKnob (amp6Image ("KnobAmp6CH2Mids.png"), amp6KnobFrames, false, {}, false),
      ch2TrebleKnob (amp6Image ("KnobAmp6CH2Treble.png"), amp6KnobFrames, false, {}, false),
      ch2VolumeKnob (amp6Image ("KnobAmp6CH2Volume.png"), amp6KnobFrames, false, {}, false),
      masterKnob (amp6Image ("KnobAmp6Master.png"), amp6KnobFrames, false, {}, false),
      presenceKnob (amp6Image ("KnobAmp6MasterPresence.png"), amp6KnobFrames, false, {}, false),
      depthKnob (amp6Image ("KnobAmp6MasterDepth.png"), amp6KnobFrames, false, {}, false),
      powerSwitch (amp6Image ("ButtonAmp6PowerSwitch.png"), true, {}, false),
      channelSwitch (amp6Image ("ButtonAmp6ChannelSwitch.png"), false, {}, false),
      odSwitch (amp6Image ("ButtonAmp6ODSwitch.png"), false, {}, false),
      brightSwitch (amp6Image ("ButtonAmp6BrightSwitch.png"), false, {}, false),
      vintageModernSwitch (amp6Image ("ButtonAmp6VintageModernSwitch.png"), true, {}, false),
      midShiftSwitch (amp6Image ("ButtonAmp6MidShiftSwitch.png"), true, {}, false),
      shapeSwitch (amp6Image ("ButtonAmp6ShapeSwitch.png"), amp6ShapeStates, false, {}, false),
      odLed (amp6Image ("ButtonAmp6LEDOD.png"), false, {}, false),
      channel1Led (amp6Image ("ButtonAmp6LEDCH1.png"), false, {}, false),
      channel2Led (amp6Image ("ButtonAmp6LEDCH2.png"), false, {}, false),
      midShiftLed (amp6Image ("ButtonAmp6LEDMidShift.png"), false, {}, false),
      vintageLed (amp6Image ("ButtonAmp6LEDVintage.png"), false, {}, false),
      modernLed (amp6Image ("ButtonAmp6LEDModern.png"), false, {}, false),
      brightLed (amp6Image ("ButtonAmp6LEDBright.png"), false, {}, false),
      powerLed (amp6Image ("ButtonAmp6PowerLED.png"), true, {}, false)
{
    // Comes before any MIDI learn offer or binding, so a refused build has not yet tied a control
    // to the processor. The members and the base are already built and are unwound by the
    // exception, but the destructor body does not run, so such a panel adds no entry to the
    // destroyed list.
    throwWhenTestsAskFor (6);
    const auto knobList = knobs();

    // MIDI learn: the knobs, the five bound switches, the shape switch.
    for (std::size_t k = 0; k < knobList.size(); ++k)
        offerMidiLearn (*knobList[k], knobLocals[k]);
    // The power switch and the lamps are left out: they have no parameter binding of their own and
    // act through buttonClicked.
    offerMidiLearn (channelSwitch, channel);
    offerMidiLearn (odSwitch, odOn);
    offerMidiLearn (brightSwitch, ch1Bright);
    offerMidiLearn (vintageModernSwitch, ch2Mode);
    offerMidiLearn (midShiftSwitch, ch2MidShift);
    offerMidiLearn (shapeSwitch, shape);

    // The same k picks the knob and its local index. With k = 3 that is ch1GainKnob and local 7
    // (ch1Gain), which is processor parameter 102 + 7 = 109 in the amp A view.
    for (std::size_t k = 0; k < knobList.size(); ++k)
        bindKnob (*knobList[k], knobLocals[k]);
    bindSwitch (channelSwitch, channel);
    bindSwitch (odSwitch, odOn);
    bindSwitch (brightSwitch, ch1Bright);
    bindSwitch (vintageModernSwitch, ch2Mode);
    bindSwitch (midShiftSwitch, ch2MidShift);
    // The shape switch is a slider with a few positions, not a juce::Button, so it takes the knob
    // path here and in onIdle.
    bindKnob (shapeSwitch, shape);

    for (std::size_t k = 0; k < knobList.size(); ++k)
        attachValueLabel (*knobList[k], valueLabels[k]);

    // The power switch and lamp are push buttons: they show whether they are held, not their toggle state.
    addMakeVisibleAndListen (powerSwitch, -1);
    powerSwitch.isMomentary = true;
    powerLed.isMomentary = true;

    // The lamps are not bound to parameters. Their clicks reach buttonClicked, and their lit state
    // comes from onIdle.
    for (juce::Button* lamp : std::initializer_list<juce::Button*>{ &odLed, &channel1Led, &channel2Led, &midShiftLed,
                                                                    &vintageLed, &modernLed, &brightLed, &powerLed })
        addMakeVisibleAndListen (*lamp, -1);

    // Labels of knobs 1-13, then depth, presence and master.
    for (std::size_t k = 0; k < 13; ++k)
        addChildComponent (valueLabels[k], -1);
    // addChildComponent does not change a label's visibility, so adding it here does not show it.
    // The -1 puts each label in front of the children added so far, so the labels lie above the
    // knobs and lamps, and the master label (index 13) comes last.
    for (std::size_t k : { std::size_t (15), std::size_t (14), std::size_t (13) })
        addChildComponent (valueLabels[k], -1);

    setReferenceSize (1600, 900);
}

// This body runs before the controls and the base class are destroyed, so the number is recorded
// at the start of the teardown.
Amp6Component::~Amp6Component()
{
    destroyedPanelsForTests().push_back (6);
}

// The pointers refer to members, so they own nothing and stay valid as long as the panel lives.
// The position in this array is the k used with knobLocals, valueLabels and the centre tables:
// moving a knob here means moving its entry in all of them. Indices 13 to 15 are master, presence
// and depth, which the constructor's label order relies on.
std::array<FilmStripKnob*, 16> Amp6Component::knobs()
{
    return { &odDriveKnob,   &odToneKnob,    &odLevelKnob,  &ch1GainKnob, &ch1BassKnob, &ch1MidsKnob,
             &ch1TrebleKnob, &ch1VolumeKnob, &ch2GainKnob,  &ch2BassKnob, &ch2MidsKnob, &ch2TrebleKnob,
             &ch2VolumeKnob, &masterKnob,    &presenceKnob, &depthKnob };
}

// The button counterpart of bindKnob. Without a binder entry the switch is still shown, but moves
// no parameter; in debug builds the assertion in parameterIndexOf fires first.
void Amp6Component::bindSwitch (juce::Button& button, int local)
{
    const int index = parameterIndexOf (local);
    if (index < 0)
        addAndMakeVisible (button, -1);
    else
        addMakeVisibleAndBind (button, index, -1);
}

// The skin has to be drawn first, since the shadow image is laid over it. Both are stretched to
// the full component without keeping their aspect ratio, so the drawing follows whatever size the
// panel gets. The final false makes drawImage paint the image's own pixels instead of using its
// alpha as a mask for the current brush.
void Amp6Component::paint (juce::Graphics& g)
{
    const juce::Rectangle<float> area (0.0f, 0.0f, (float)getWidth(), (float)getHeight());
    g.drawImage (BinaryResources::getImage (amp6Folder, "Amp6Skin.png"), area, juce::RectanglePlacement::stretchToFit,
                 false);
    g.drawImage (BinaryResources::getImage ("BackgroundShadow.png"), area, juce::RectanglePlacement::stretchToFit,
                 false);
}

void Amp6Component::onResize()
{
    // Without a helper there is nothing to convert reference coordinates with, so transforms and
    // positions are left as they were.
    auto* helper = getResizeHelper();
    if (helper == nullptr)
        return;

    // Every transform before any placement: the helper centres the transformed control.
    const auto controlTransform = juce::AffineTransform::scale (controlScale);
    const auto lampTransform = juce::AffineTransform::scale (lampScale);
    const auto knobList = knobs();
    for (auto* knob : knobList)
        knob->setTransform (controlTransform);
    for (juce::Component* control :
         std::initializer_list<juce::Component*>{ &powerSwitch, &channelSwitch, &odSwitch, &brightSwitch,
                                                  &vintageModernSwitch, &midShiftSwitch, &shapeSwitch, &powerLed })
        control->setTransform (controlTransform);
    for (juce::Component* lamp : std::initializer_list<juce::Component*>{
             &odLed, &channel1Led, &channel2Led, &midShiftLed, &vintageLed, &modernLed, &brightLed })
        lamp->setTransform (lampTransform);

    // Coordinates are on the 1600 x 900 reference canvas. The channel switch at y = 574 lies
    // midway between its lamps at 530 and 618, which are also the y positions of the two channel
    // knob rows, so each lamp lines up with its channel.
    helper->setCenter (odSwitch, 314, 530);
    helper->setCenter (odLed, 355, 530);
    helper->setCenter (channel1Led, 590, 530);
    helper->setCenter (channelSwitch, 590, 574);
    helper->setCenter (channel2Led, 590, 618);
    // Centred between the mids and treble columns: (811 + 893) / 2 = 851.
    helper->setCenter (midShiftSwitch, 851, 570);
    helper->setCenter (midShiftLed, 851, 612);
    helper->setCenter (brightSwitch, 1032, 530);
    helper->setCenter (brightLed, 1063, 530);
    // The vintage and modern lamps sit 26 units above and below this switch's centre: 618 - 26 =
    // 592 and 618 + 26 = 644.
    helper->setCenter (vintageModernSwitch, 1032, 618);
    helper->setCenter (vintageLed, 1063, 592);
    helper->setCenter (modernLed, 1063, 644);
    helper->setCenter (shapeSwitch, 1208, 530);
    helper->setCenter (powerSwitch, 1350, 574);
    helper->setCenter (powerLed, 1410, 574);
    for (std::size_t k = 0; k < knobList.size(); ++k)
        helper->setCenter (*knobList[k], amp6KnobCentres[k].x, amp6KnobCentres[k].y);

    // The labels are given no scale transform in this method, so they are placed with the call
    // that keeps their size.
    for (std::size_t k = 0; k < valueLabels.size(); ++k)
        helper->setCenterPreservingSize (valueLabels[k], amp6LabelCentres[k].x, amp6LabelCentres[k].y);
}

// Handles the controls that have no binding. The power switch and its lamp reset the sixteen knobs
// and the shape switch, but leave the status, channel, overdrive, bright, vintage/modern and mid
// shift parameters as they are. A button that matches no branch changes nothing here.
void Amp6Component::buttonClicked (juce::Button* button)
{
    // The lamp's state after the click: the OD, bright and mid shift lamps write it, so a click flips what they
    // showed; the channel and vintage/modern lamps select.
    const float clicked = button->getToggleState() ? 1.0f : 0.0f;
    // A selecting lamp writes a fixed value, so clicking one that is already lit keeps the
    // selection. If a click turns the lit channel 2 lamp off, 1.0 is still written and the next
    // onIdle lights the lamp again.
    if (button == &channel1Led)
        writeInOneGesture (channel, 0.0f);
    else if (button == &channel2Led)
        writeInOneGesture (channel, 1.0f);
    else if (button == &odLed)
        writeInOneGesture (odOn, clicked);
    else if (button == &brightLed)
        writeInOneGesture (ch1Bright, clicked);
    else if (button == &vintageLed)
        writeInOneGesture (ch2Mode, 0.0f);
    else if (button == &modernLed)
        writeInOneGesture (ch2Mode, 1.0f);
    else if (button == &midShiftLed)
        writeInOneGesture (ch2MidShift, clicked);
    else if (button == &powerSwitch || button == &powerLed)
        resetToDefaults ({ odDrive, odTone, odLevel, ch1Gain, ch1Bass, ch1Mids, ch1Treble, ch1Volume, ch2Gain, ch2Bass,
                           ch2Mids, ch2Treble, ch2Volume, master, presence, depth, shape });
}

// Reads the parameters afresh on each pass and keeps no copy between passes, so changes from the
// host, MIDI or a reset all reach the controls the same way.
void Amp6Component::onIdle()
{
    // Knobs in member order up to channel 2 volume, then depth, presence, master, then the shape switch.
    const auto knobList = knobs();
    for (std::size_t k = 0; k < 13; ++k)
        pollKnob (*knobList[k], knobLocals[k]);
    pollKnob (depthKnob, depth);
    pollKnob (presenceKnob, presence);
    pollKnob (masterKnob, master);
    pollKnob (shapeSwitch, shape);

    // Each two-state parameter is read once into a local, and that one result drives the switch
    // and its lamps, so they cannot disagree within a pass. A channel value of 0.5 counts as on:
    // the channel 2 lamp lights and the channel 1 lamp goes dark; 0.49 does the reverse.
    const bool on = pollToggle (status);
    const bool channel2 = pollToggle (channel);
    const bool overdrive = pollToggle (odOn);
    const bool bright = pollToggle (ch1Bright);
    const bool modern = pollToggle (ch2Mode);
    const bool midShift = pollToggle (ch2MidShift);
    showToggle (powerSwitch, on);
    showToggle (channelSwitch, channel2);
    showToggle (odSwitch, overdrive);
    showToggle (brightSwitch, bright);
    showToggle (vintageModernSwitch, modern);
    showToggle (midShiftSwitch, midShift);
    showToggle (odLed, overdrive);
    showToggle (channel1Led, !channel2);
    showToggle (channel2Led, channel2);
    showToggle (midShiftLed, midShift);
    // The vintage lamp shows the inverse of the modern one, so exactly one of the pair is set on.
    showToggle (vintageLed, !modern);
    showToggle (modernLed, modern);
    showToggle (brightLed, bright);
    showToggle (powerLed, on);
}
