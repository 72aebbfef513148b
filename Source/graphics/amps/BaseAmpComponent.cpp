/*
 * Gives the amp panels their shared route from a panel-local index to a host parameter.
 * parameterIndexOf asks the binder, parameterOf turns the answer into a parameter or null, and the
 * polling and writing helpers build on these two. Values read for display are clamped to 0..1 and
 * shown without notification, so polling does not feed back into the processor. Writes go through
 * setValueNotifyingHost, inside a change gesture for a single switch and without one for a reset.
 * Two static members let tests force a failed build and watch destruction.
 */
#include "graphics/amps/BaseAmpComponent.h"

#include "PluginProcessor/PluginProcessor.h"
#include "vantor_gui_basics/widgets/KnobListeningValueLabel.h"
#include "vantor_gui_basics/widgets/SliderMidiAware.h"

#include <cassert>
#include <cmath>
#include <stdexcept>
#include <string>

// Shared by all panels. 0 matches no panel, because the numbers start at 1.
int BaseAmpComponent::throwingPanelForTests = 0;

// A function-local static is built on first use, so it does not depend on initialisation order
// between source files. Nothing here empties the list; the returned reference lets a caller do
// that.
std::vector<int>& BaseAmpComponent::destroyedPanelsForTests()
{
    static std::vector<int> destroyed;
    return destroyed;
}

void BaseAmpComponent::throwWhenTestsAskFor (int panelNumber)
{
    if (throwingPanelForTests == panelNumber)
        throw std::runtime_error ("amp panel " + std::to_string (panelNumber) + " refused to build (test switch)");
}

// The binder is copied, so later changes to the caller's binder do not reach this panel. The
// processor is kept by reference and must outlive it.
BaseAmpComponent::BaseAmpComponent (TessivarAudioProcessor& processorToUse, const Vantor::ParameterBinder& binderToCopy,
                                    const juce::String& name)
    : Vantor::juce_ext::AudioApplicationEditor (processorToUse, name), binder (binderToCopy), processor (processorToUse)
{
}

BaseAmpComponent::~BaseAmpComponent() = default;

float BaseAmpComponent::clampedValue (float value) noexcept
{
    // Has to come before jlimit: comparisons with NaN are false, so jlimit would hand NaN back,
    // and selectedTube would then convert it to int, which is undefined.
    if (std::isnan (value))
        return 0.0f;
    return juce::jlimit (0.0f, 1.0f, value);
}

bool BaseAmpComponent::isOn (float value) noexcept
{
    return clampedValue (value) >= 0.5f;
}

int BaseAmpComponent::selectedTube (float value, int tubes) noexcept
{
    assert (tubes > 0);
    // With 4 tubes, 0.74 gives 2.96 and so tube 2. A value of 1.0 gives 4, one past the end, which
    // the next line brings back to 3.
    const int tube = static_cast<int> (static_cast<float> (tubes) * clampedValue (value));
    return tube >= tubes ? tubes - 1 : tube;
}

Vantor::ParameterTextToValueMapper BaseAmpComponent::makeValueLabelMapper()
{
    return Vantor::ParameterTextToValueMapper (0.0f, 10.0f, Vantor::linearScale, 1, Vantor::String (""));
}

void BaseAmpComponent::visibilityChanged()
{
    // Counted before the base call, and only on becoming visible; hiding the panel adds nothing.
    if (isVisible())
        ++visibilityPolls;
    Vantor::juce_ext::AudioApplicationEditor::visibilityChanged();
}

// Asks the binder directly because gaps are allowed here, whereas parameterIndexOf would assert on
// them. Keeping the -1 entries makes the position in the result equal to the local index.
std::vector<int> BaseAmpComponent::getBoundParameters()
{
    std::vector<int> bound;
    for (int local = 0; local < binder.size(); ++local)
        bound.push_back (binder.getForwardBinding (local, -1));
    return bound;
}

// The assertion is gone when NDEBUG is defined, so a missing binding then comes back as -1 and
// callers have to test for it.
int BaseAmpComponent::parameterIndexOf (int local)
{
    const int index = binder.getForwardBinding (local, -1);
    // The amp views bind every local index a panel uses, to an index of the processor's list.
    assert (index >= 0 && index < processor.getParameters().size());
    return index;
}

juce::AudioProcessorParameter* BaseAmpComponent::parameterOf (int local)
{
    const int index = parameterIndexOf (local);
    const auto& parameters = processor.getParameters();
    // getUnchecked relies on the caller for a valid index, so both ends are tested here first.
    if (index < 0 || index >= parameters.size())
        return nullptr;
    return parameters.getUnchecked (index);
}

float BaseAmpComponent::valueOf (int local)
{
    auto* parameter = parameterOf (local);
    return parameter != nullptr ? clampedValue (parameter->getValue()) : 0.0f;
}

// On a knob ranging from 0 to 10, a parameter value of 0.25 sets 2.5. Without a parameter the knob
// keeps its position.
void BaseAmpComponent::pollKnob (juce::Slider& knob, int local)
{
    auto* parameter = parameterOf (local);
    if (parameter == nullptr)
        return;
    const float v = clampedValue (parameter->getValue());
    const auto minimum = static_cast<float> (knob.getMinimum());
    const auto maximum = static_cast<float> (knob.getMaximum());
    knob.setValue (v * (maximum - minimum) + minimum, juce::dontSendNotification);
}

bool BaseAmpComponent::pollToggle (int local)
{
    return isOn (valueOf (local));
}

// A missing parameter reads as 0 and so selects tube 0.
int BaseAmpComponent::pollTubeSelection (int local, int tubes)
{
    return selectedTube (valueOf (local), tubes);
}

void BaseAmpComponent::showToggle (juce::Button& button, bool on)
{
    button.setToggleState (on, juce::dontSendNotification);
}

// The position in each list is the tube number, and the lists may differ in length. If selected
// matches no position, everything ends up off and enabled.
void BaseAmpComponent::showTubeSelection (std::span<juce::Button* const> switches,
                                          std::span<juce::Button* const> lights, int selected)
{
    const auto each = [&] (auto&& action)
    {
        for (std::size_t tube = 0; tube < switches.size(); ++tube)
            if (switches[tube] != nullptr)
                action (*switches[tube], static_cast<int> (tube) == selected);
        for (std::size_t tube = 0; tube < lights.size(); ++tube)
            if (lights[tube] != nullptr)
                action (*lights[tube], static_cast<int> (tube) == selected);
    };
    each ([] (juce::Button& button, bool isSelected) { showToggle (button, isSelected); });
    // Disabling the selected tube's buttons stops a click from switching the current choice off.
    each ([] (juce::Button& button, bool isSelected) { button.setEnabled (!isSelected); });
}

// The spans only view the lists' arrays, which live until the call returns; nothing keeps them
// longer.
void BaseAmpComponent::showTubeSelection (std::initializer_list<juce::Button*> switches,
                                          std::initializer_list<juce::Button*> lights, int selected)
{
    showTubeSelection (std::span<juce::Button* const> (switches.begin(), switches.size()),
                       std::span<juce::Button* const> (lights.begin(), lights.size()), selected);
}

// The value is passed on unclamped, so callers give it in 0..1. The early return comes before the
// gesture begins, so every begin has its end.
void BaseAmpComponent::writeInOneGesture (int local, float value)
{
    auto* parameter = parameterOf (local);
    if (parameter == nullptr)
        return;
    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (value);
    parameter->endChangeGesture();
}

// A local index without a parameter is skipped and the rest are still reset.
void BaseAmpComponent::resetToDefaults (std::span<const int> locals)
{
    for (const int local : locals)
        if (auto* parameter = parameterOf (local))
            parameter->setValueNotifyingHost (parameter->getDefaultValue());
}

void BaseAmpComponent::resetToDefaults (std::initializer_list<int> locals)
{
    resetToDefaults (std::span<const int> (locals.begin(), locals.size()));
}

MidiLearnRequest::Data BaseAmpComponent::midiLearnDataFor (int parameterIndex)
{
    MidiLearnRequest::Data data;
    data.target = parameterIndex;
    data.min = 0.0f;
    data.max = 1.0f;
    data.data = Vantor::Variant::null;
    data.tap = false;
    return data;
}

// The parameter index is looked up once and stored in the learn data as the target.
void BaseAmpComponent::offerMidiLearn (MidiConfigurableControl& control, int local)
{
    const int index = parameterIndexOf (local);
    if (index < 0)
        return;
    control.setMidiLearn (&processor, midiLearnDataFor (index), nullptr);
}

// An unbound knob is still added and shown, so a missing binding does not leave a hole in the
// panel.
void BaseAmpComponent::bindKnob (juce::Slider& knob, int local, int zOrder)
{
    const int index = parameterIndexOf (local);
    if (index < 0)
    {
        addAndMakeVisible (knob, zOrder);
        return;
    }
    addMakeVisibleAndBind (knob, index, zOrder);
}

void BaseAmpComponent::attachValueLabel (SliderMidiAware& knob, KnobListeningValueLabel& label)
{
    const Vantor::ParameterTextToValueMapper mapper = makeValueLabelMapper();
    knob.attachValueLabel (&label, mapper);
}
