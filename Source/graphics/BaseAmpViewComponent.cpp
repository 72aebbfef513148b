#include "graphics/BaseAmpViewComponent.h"

#include "graphics/amps/Amp1Component.h"
#include "graphics/amps/Amp2Component.h"
#include "graphics/amps/Amp3Component.h"
#include "graphics/amps/Amp4Component.h"
#include "graphics/amps/Amp5Component.h"
#include "graphics/amps/Amp6Component.h"
#include "vantor_components/binding/ParameterBinder.h"

namespace
{
constexpr int ampNameButtonWidth = 140;
constexpr int ampNameButtonHeight = 28;
constexpr int ampNameButtonCentreY = 165;
constexpr int ampSelectorOffsetY = 100;
} // namespace

BaseAmpViewComponent::BaseAmpViewComponent (TessivarAudioProcessor& processorToUse,
                                            TessivarAudioProcessor::Parameter::Value modelParameterToUse,
                                            const juce::String& name)
    : Vantor::juce_ext::AudioApplicationEditor (processorToUse, name), processor (processorToUse),
      modelParameter (modelParameterToUse), modelSelector (processorToUse, 1, modelParameterToUse)
{
    // The panels that the subclass adds later lie beneath both.
    ampNameButton.setAlwaysOnTop (true);
    modelSelector.setAlwaysOnTop (true);
    ampNameButton.setSize (ampNameButtonWidth, ampNameButtonHeight);

    // The base editor's buttonClicked does nothing with this button: the click handler is its onClick.
    ampNameButton.addListener (this);
    ampNameButton.onClick = [this] { openModelSelector(); };
    modelSelector.addChangeListener (this);

    addAndMakeVisible (ampNameButton, -1);
    addChildComponent (modelSelector, -1);

    // Records the button's and the selector's reference sizes; each panel's is recorded at the first layout after
    // the subclass has added it.
    setReferenceSize (1600, 900);
}

BaseAmpViewComponent::~BaseAmpViewComponent() = default;

void BaseAmpViewComponent::addAmpPanels (const int (&firstParameters)[6])
{
    Vantor::ParameterBinder binders[6];
    for (int panel = 0; panel < 6; ++panel)
        for (int local = 0; local < panelLocalCounts[panel]; ++local)
            binders[panel].addBinding (local, firstParameters[panel] + local);

    // Each panel keeps a copy of its binder; one that throws is released by new and never reaches the list.
    ampPanels.add (new Amp1Component (processor, binders[0], "Amp1"));
    ampPanels.add (new Amp2Component (processor, binders[1], "Amp2"));
    ampPanels.add (new Amp3Component (processor, binders[2], "Amp3"));
    ampPanels.add (new Amp4Component (processor, binders[3], "Amp4"));
    ampPanels.add (new Amp5Component (processor, binders[4], "Amp5"));
    ampPanels.add (new Amp6Component (processor, binders[5], "Amp6"));

    for (auto* panel : ampPanels)
        addChildComponent (panel, -1);
}

juce::String BaseAmpViewComponent::modelName (int model)
{
    if (model < 0 || model > 5)
        return {};
    return "Amp " + juce::String (model + 1);
}

void BaseAmpViewComponent::paint (juce::Graphics&) {}

void BaseAmpViewComponent::comboBoxChanged (juce::ComboBox* comboBox)
{
    if (comboBox == nullptr)
        return;
    const int selected = comboBox->getSelectedItemIndex();
    for (int i = 0; i < ampPanels.size(); ++i)
        ampPanels[i]->setVisible (i == selected);
}

void BaseAmpViewComponent::onIdle()
{
    // The panel shown so far idles first, so on a model change it polls once more before it is hidden; the new one
    // polls as it becomes visible.
    for (auto* panel : ampPanels)
        if (panel->isVisible())
            panel->idle (false);

    const float value = processor.getParameters()[modelParameter]->getValue();
    const int model = TessivarAudioProcessor::ampModelForValue (value);
    for (int i = 0; i < ampPanels.size(); ++i)
        ampPanels[i]->setVisible (i == model);
    ampNameButton.setButtonText (modelName (model));

    modelSelector.idle (false);
}

void BaseAmpViewComponent::onResize()
{
    auto* helper = getResizeHelper();
    if (helper == nullptr)
        return;
    ++layoutCount;
    const int w = helper->getReferenceWidth();
    const int h = helper->getReferenceHeight();
    helper->setCenter (ampNameButton, w / 2, ampNameButtonCentreY);
    helper->setCenter (modelSelector, w / 2, h / 2 + ampSelectorOffsetY);
    for (auto* panel : ampPanels)
        helper->setCenter (*panel, w / 2, h / 2);
}

void BaseAmpViewComponent::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == static_cast<juce::ChangeBroadcaster*> (&modelSelector))
        onResize();
}

void BaseAmpViewComponent::openModelSelector()
{
    modelSelector.setVisible (true);
    modelSelector.enterModalState (true, nullptr, false);
}
