/*
 * Turns mouse presses and drags on the microphone into parameter writes, and draws the microphone
 * from those parameters. The two halves meet in the processor: a drag writes a parameter and tells
 * the listeners but does not itself move the pointer; the next idle pass reads the parameters back
 * and does that. A press picks one drag mode, which holds until the release clears it. Roles reach
 * parameters through the binder, so all four have to be bound before the first idle pass or mouse
 * event.
 */
#include "graphics/CabinetMicPositionerComponent.h"

#include "PluginProcessor/PluginProcessor.h"
#include "graphics/resources/BinaryResources.h"
#include "vantor_core/variant/Variant.h"

#include <cmath>
#include <optional>

namespace
{
constexpr int micPadSize = 400;
constexpr int micPointerSize = 128;
constexpr int micPointerFrames = 45;
/** The circle the microphone moves in: centre (200, 200), radius 160, inside a 40-unit margin. */
constexpr float micCircleMargin = 40.0f;
// The circle's diameter. 40 + 320 + 40 gives micPadSize, so the three change together.
constexpr float micCircleSpan = 320.0f;
/** Vertical travel, in reference units, that covers the whole distance or angle range. */
constexpr float micDragTravel = 80.0f;

/** X and Y in 0..1 moved radially onto the circle inscribed in the unit square when they lie outside it. */
juce::Point<float> clampToMicCircle (float x, float y)
{
    // Recentred to -1..1, where the circle has radius 1. A point inside is returned untouched; (1,
    // 1) has length 1.41, keeps its angle of 45 degrees and comes back as about (0.854, 0.854).
    const float cx = 2.0f * (x - 0.5f);
    const float cy = 2.0f * (y - 0.5f);
    if (std::sqrt (cx * cx + cy * cy) <= 1.0f)
        return { x, y };
    float theta = std::atan2 (cy, cx);
    if (theta < 0.0f)
        theta += 2.0f * juce::MathConstants<float>::pi;
    return { (1.0f + std::cos (theta)) / 2.0f, (1.0f + std::sin (theta)) / 2.0f };
}

/** A reference coordinate of the pad mapped to 0..1 along the circle's square. */
float micPadFraction (float p)
{
    // Each axis is limited on its own, so a mouse far outside the pad still gives 0 or 1: 40 gives
    // 0, 200 gives 0.5, 360 gives 1.
    if (p > micCircleMargin + micCircleSpan)
        return 1.0f;
    if (p < micCircleMargin)
        return 0.0f;
    return (p - micCircleMargin) / micCircleSpan;
}
} // namespace

PointerComponent::PointerComponent (const juce::String& name)
    : juce::Component (name), knob (BinaryResources::getImage ("KnobMicrophone.png"), micPointerFrames, false, {}, true)
{
    addAndMakeVisible (knob);
    knob.setSize (micPointerSize, micPointerSize);
    // Together with the same setting on the pointer in the pad's constructor, this lets presses
    // fall through to the pad, whose handlers then get positions in pad coordinates.
    knob.setInterceptsMouseClicks (false, false);
    setSize (micPointerSize, micPointerSize);
}

void PointerComponent::resized()
{
    knob.setSize (getWidth(), getHeight());
    knob.setCentrePosition (getWidth() / 2, getHeight() / 2);
}

CabinetMicPositionerComponent::CabinetMicPositionerComponent (TessivarAudioProcessor& processorToUse,
                                                              const juce::String& name)
    : Vantor::juce_ext::AudioApplicationEditor (processorToUse, name), processor (processorToUse),
      pointer ("PointerComponent")
{
    addAndMakeVisible (pointer);
    pointer.setInterceptsMouseClicks (false, false);
    setReferenceSize (micPadSize, micPadSize);
}

// Nothing to tell anyone: the listeners outlive the pad.
CabinetMicPositionerComponent::~CabinetMicPositionerComponent() = default;

void CabinetMicPositionerComponent::registerParameterBinding (int parameterIndex, int role)
{
    binder.addBinding (parameterIndex, role);
}

int CabinetMicPositionerComponent::getParameterBinding (int role)
{
    return binder.getReverseBinding (role, -1);
}

void CabinetMicPositionerComponent::addMicPositionListener (MicPositionListener* listener)
{
    listeners.insertLast (listener);
}

void CabinetMicPositionerComponent::notifyMicPositionChanged()
{
    for (int i = 0; i < listeners.getSize(); ++i)
        listeners[i]->onMicPositionChanged (this);
}

void CabinetMicPositionerComponent::notifyMicDraggingStarted()
{
    for (int i = 0; i < listeners.getSize(); ++i)
        listeners[i]->onMicDraggingStarted (this);
}

void CabinetMicPositionerComponent::notifyMicDraggingEnded()
{
    for (int i = 0; i < listeners.getSize(); ++i)
        listeners[i]->onMicDraggingEnded (this);
}

void CabinetMicPositionerComponent::paint (juce::Graphics&) {}

juce::AudioProcessorParameter& CabinetMicPositionerComponent::parameterOf (int role)
{
    return *processor.getParameters().getUnchecked (binder.getReverseBinding (role));
}

float CabinetMicPositionerComponent::valueOf (int role)
{
    return parameterOf (role).getValue();
}

// A whole gesture for each value: the host sees each mouse move of a drag as a finished edit, and
// a position drag makes two per move, X then Y.
void CabinetMicPositionerComponent::write (int role, float value)
{
    juce::AudioProcessorParameter& parameter = parameterOf (role);
    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost (value);
    parameter.endChangeGesture();
}

void CabinetMicPositionerComponent::placePointer (float x, float y)
{
    // Truncated toward zero, as the centre is given in whole reference units.
    getResizeHelper()->setCenter (pointer, static_cast<int> (x), static_cast<int> (y));
}

bool CabinetMicPositionerComponent::isOverPointer (juce::Point<int> position) const
{
    // These bounds include the distance transform, so the area that can be grabbed grows with the
    // drawn microphone. It is the bounding square, corners included.
    return pointer.getBoundsInParent().contains (position);
}

void CabinetMicPositionerComponent::onResize()
{
    if (getResizeHelper() == nullptr)
        return;
    // Placed here because onIdle() skips a pointer whose parameters are unchanged, as they are
    // after a mere resize. An unbound role's 0.5 gives 40 + 320 * 0.5 = 200, the centre.
    const float x = binder.hasReverseBinding (bindingX) ? valueOf (bindingX) : 0.5f;
    const float y = binder.hasReverseBinding (bindingY) ? valueOf (bindingY) : 0.5f;
    const juce::Point<float> clamped = clampToMicCircle (x, y);
    placePointer (micCircleMargin + micCircleSpan * clamped.x, micCircleMargin + micCircleSpan * clamped.y);
}

void CabinetMicPositionerComponent::onIdle()
{
    // 1.
    const juce::Point<float> clamped = clampToMicCircle (valueOf (bindingX), valueOf (bindingY));
    // Only the drawing is clamped: X = Y = 1 from a preset shows at 40 + 320 * 0.854 = 313 on both
    // axes while the parameters keep their 1.
    const float cx = micCircleMargin + micCircleSpan * clamped.x;
    const float cy = micCircleMargin + micCircleSpan * clamped.y;

    // 2. The transform first: the centre is then set through it, so the scaled pointer is centred there.
    const float distance = valueOf (bindingDistance);
    // The last values start at -1, outside 0..1, so the first pass sizes and places the pointer
    // whatever the parameters hold.
    if (distance != lastDistance)
    {
        pointer.setTransform (juce::AffineTransform::scale (0.5f + 0.25f * distance));
        placePointer (cx, cy);
        lastDistance = distance;
    }

    // 3.
    if (clamped.y != lastY || clamped.x != lastX)
    {
        placePointer (cx, cy);
        lastX = clamped.x;
        lastY = clamped.y;
    }

    // 4.
    pointer.knob.setValue (valueOf (bindingAngle), juce::dontSendNotification);
}

void CabinetMicPositionerComponent::mouseDown (const juce::MouseEvent& e)
{
    if (!isOverPointer (e.getPosition()))
        return;
    notifyMicDraggingStarted();

    const juce::ModifierKeys mods = e.mods;
    const bool left = mods.isLeftButtonDown();
    const bool right = mods.isRightButtonDown();
    const bool ctrl = mods.isCtrlDown();
    // The order matters. Left without control moves the microphone even when the right button is
    // down too, so the second case needs left, right and control together.
    if (left && !ctrl)
        draggingPosition = true;
    else if (left && right)
        draggingAngle = true;
    else if (left)
        draggingDistance = true;
    else if (right)
        draggingAngle = true;

    startX = valueOf (bindingX);
    startY = valueOf (bindingY);
    // Distance and angle drags add their offset to the value at the press, not to the current one,
    // so repeated drag events do not pile up.
    startDistance = valueOf (bindingDistance);
    startAngle = valueOf (bindingAngle);
}

void CabinetMicPositionerComponent::mouseDrag (const juce::MouseEvent& e)
{
    if (!draggingDistance && !draggingAngle && !draggingPosition)
        return;
    const float ratio = static_cast<float> (getResizeHelper()->getRatio());
    // 80 reference units in view pixels, so the same travel on the drawing covers the range at any
    // view size. At ratio 1, 40 pixels down gives t = 40 and delta = 2 * (120 / 160 - 0.5) = 0.5.
    const float s = micDragTravel * ratio;
    const float t = juce::jlimit (-s, s, static_cast<float> (e.getDistanceFromDragStartY()));
    // t / s, as the position of t in [-s, s] mapped to [-1, 1].
    const float delta = 2.0f * ((t + s) / (2.0f * s) - 0.5f);

    if (draggingDistance)
    {
        write (bindingDistance, std::max (std::min (startDistance + delta, 1.0f), 0.0f));
        notifyMicPositionChanged();
    }
    else if (draggingAngle)
    {
        // Subtracted, so dragging up raises the angle, whereas dragging down raises the distance.
        write (bindingAngle, std::max (std::min (startAngle - delta, 1.0f), 0.0f));
        notifyMicPositionChanged();
        // The right button both turns the microphone and opens the menu; this keeps the menu away
        // after a turn.
        angleDragged = true;
    }
    else if (draggingPosition)
    {
        // The position is absolute: the microphone's centre goes to the mouse, wherever on the
        // pointer it was grabbed. At ratio 0.5 a mouse at 150 is 300 units, and (300 - 40) / 320
        // gives 0.8125.
        const float px = static_cast<float> (e.getMouseDownX() + e.getDistanceFromDragStartX()) / ratio;
        const float py = static_cast<float> (e.getMouseDownY() + e.getDistanceFromDragStartY()) / ratio;
        const juce::Point<float> clamped = clampToMicCircle (micPadFraction (px), micPadFraction (py));
        // X and Y are clamped as a pair before either is written, and the listeners are told once
        // both are in.
        write (bindingX, clamped.x);
        write (bindingY, clamped.y);
        notifyMicPositionChanged();
    }
}

juce::PopupMenu CabinetMicPositionerComponent::createMidiLearnMenu()
{
    juce::PopupMenu menu;
    // handleMidiLearnMenuResult() decodes these numbers by range and parity, so they must keep
    // this order.
    menu.addItem (1, juce::translate ("X Position MIDI Learn - Preset"));
    menu.addItem (2, juce::translate ("X Position MIDI Learn - Global"));
    menu.addSeparator();
    menu.addItem (3, juce::translate ("Y Position MIDI Learn - Preset"));
    menu.addItem (4, juce::translate ("Y Position MIDI Learn - Global"));
    return menu;
}

void CabinetMicPositionerComponent::mouseUp (const juce::MouseEvent& e)
{
    // A release event's flags still show the button being released.
    if (!angleDragged && isOverPointer (e.getPosition()) && (e.mods.isRightButtonDown() || e.mods.isCtrlDown()))
    {
        // The result comes later, possibly after the pad has gone with its editor.
        const juce::Component::SafePointer<CabinetMicPositionerComponent> safeThis (this);
        createMidiLearnMenu().showMenuAsync (juce::PopupMenu::Options(),
                                             [safeThis] (int result)
                                             {
                                                 if (auto* positioner = safeThis.getComponent())
                                                     positioner->handleMidiLearnMenuResult (result);
                                             });
    }

    // Cleared after the test above, which reads angleDragged. The menu is only launched there, so
    // this and the notification run before the user picks an item.
    draggingDistance = false;
    draggingPosition = false;
    draggingAngle = false;
    angleDragged = false;
    notifyMicDraggingEnded();
}

void CabinetMicPositionerComponent::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (!isOverPointer (e.getPosition()))
        return;
    // X returns to the middle of the pad, not to its parameter's default.
    write (bindingX, 0.5f);
    write (bindingY, 0.5f);
    write (bindingDistance, 0.0f);
    write (bindingAngle, 0.0f);
    // Sent once, after the four writes, so the listeners are not called on a half-reset
    // microphone.
    notifyMicPositionChanged();
}

void CabinetMicPositionerComponent::handleMidiLearnMenuResult (int result)
{
    if (result < 1 || result > 4)
        return;
    const int role = result <= 2 ? bindingX : bindingY;
    const int type = result % 2 == 1 ? 0 : 1; // odd items: the preset's binding, even ones the global one
    processor.enableMidiLearn (type, binder.getReverseBinding (role), 0.0f, 1.0f, Vantor::Variant::null, false,
                               std::nullopt);
}
