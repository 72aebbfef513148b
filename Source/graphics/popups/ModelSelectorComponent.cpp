/*
 * Lets the user pick an amp model for one slot by either of two routes and then closes. A click in
 * the list is written by the list itself, which reports back with a change message; a pick in the
 * combo box arrives in comboBoxChanged and is written by applyModel. Both routes, and Escape, end
 * in inputAttemptWhenModal, which closes the overlay and tells the listeners.
 */
#include "graphics/popups/ModelSelectorComponent.h"

#include "graphics/look_and_feel/RigloftLookAndFeel.h"
#include "graphics/popups/AmplifierModel.h"
#include "vantor_components/programs/MetadataValue.h"

namespace
{
// Offset between item ids and models: id 1003 is model 3. It keeps model 0 off id 0, which JUCE
// reserves for "nothing selected".
constexpr int selectorFirstItemId = 1000;
constexpr int selectorReferenceWidth = 1600;
constexpr int selectorReferenceHeight = 840;
constexpr int selectorRowHeight = 143;
} // namespace

// modelList is built from the clamped member numberOfColumns, so that member must stay declared
// before it.
ModelSelectorComponent::ModelSelectorComponent (TessivarAudioProcessor& processorToUse, int columns,
                                                TessivarAudioProcessor::Parameter::Value parameter)
    : Vantor::juce_ext::AudioApplicationEditor (processorToUse, "ModelSelectorView"), processor (processorToUse),
      numberOfColumns (juce::jmax (1, columns)), comboBox ({}), modelList (processorToUse, numberOfColumns, parameter),
      modelParameter (parameter)
{
    jassert (columns > 0);
    setVisible (false);
    // A component without a parent is its own top level, so when built before being added it
    // listens to its own keys.
    getTopLevelComponent()->addKeyListener (this);
    modelList.addChangeListener (this);
    if (auto* viewport = modelList.getViewport())
        viewport->setScrollBarsShown (true, false, false, false);
    addAndMakeVisible (modelList);

    comboBox.setSize (400, 32);
    comboBox.setVisible (false);
    comboBox.addListener (this);
    comboBox.clickCallback = [this] { refill(); };
    addChildComponent (comboBox);

    setReferenceSize (numberOfColumns * selectorReferenceWidth, selectorReferenceHeight);
}

ModelSelectorComponent::~ModelSelectorComponent() = default;

void ModelSelectorComponent::refill()
{
    // Cleared silently, or a dropped selection would reach comboBoxChanged as id 0. With no
    // selection left, picking the same model again still counts as a change.
    comboBox.clear (juce::dontSendNotification);
    for (int i = 0; i < Brannoch::Model::Amplifier::count; ++i)
    {
        const juce::String name = "Amp " + juce::String (i + 1);
        comboBox.addItem (name, selectorFirstItemId + Brannoch::Model::Amplifier::fromName (name));
    }
}

void ModelSelectorComponent::paint (juce::Graphics& g)
{
    g.fillAll (RigloftLookAndFeel::getThemeBackgroundColour());
}

void ModelSelectorComponent::inputAttemptWhenModal()
{
    // sendChangeMessage delivers later, so listeners find the overlay already hidden and no longer
    // modal.
    exitModalState (0);
    setVisible (false);
    sendChangeMessage();
}

void ModelSelectorComponent::applyModel (TessivarAudioProcessor& processor,
                                         TessivarAudioProcessor::Parameter::Value modelParameter, int model)
{
    using Parameter = TessivarAudioProcessor::Parameter;
    using Metadata = TessivarAudioProcessor::Metadata;
    const bool slotA = modelParameter == Parameter::ampAModel;
    const int index = slotA ? Parameter::ampAModel : Parameter::ampBModel;

    juce::AudioProcessorParameter& parameter = *processor.getParameters()[index];
    // The gesture brackets the write so that a host can record it as one edit.
    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost (TessivarAudioProcessor::ampModelValue (model));
    parameter.endChangeGesture();

    // The model has to be written before this point, because the cabinet below is derived from the
    // stored value that is read back.
    if (!Vantor::MetadataValue::getBool (
            processor.getMetadataValue (slotA ? Metadata::AmpCabinetALocked : Metadata::AmpCabinetBLocked), false))
        return;
    // The value the processor stored for the current program (also when a bank without programs is current).
    const Vantor::Variant cabinet (TessivarAudioProcessor::builtInCabinetName (
        TessivarAudioProcessor::cabinetNumberForAmpValue (processor.getStoredParameterValue (index))));
    (void)processor.setMetadataValue (slotA ? Metadata::InternalCabinetA : Metadata::InternalCabinetB, cabinet);
    (void)processor.setMetadataValue (slotA ? Metadata::InternalCabinetA2 : Metadata::InternalCabinetB2, cabinet);
}

void ModelSelectorComponent::comboBoxChanged (juce::ComboBox* box)
{
    if (box != &comboBox)
        return;
    const int model = comboBox.getSelectedId() - selectorFirstItemId;
    // With nothing selected the id is 0 and the model -1000, which ends here without closing the
    // overlay.
    if (model < 0 || model >= Brannoch::Model::Amplifier::count)
    {
        jassert (comboBox.getSelectedId() == 0); // only the six items can be picked
        return;
    }
    applyModel (processor, modelParameter, model);
    inputAttemptWhenModal();
}

void ModelSelectorComponent::onIdle() {}

void ModelSelectorComponent::onResize()
{
    auto* helper = getResizeHelper();
    if (helper == nullptr)
        return;
    const double ratio = helper->getRatio();
    helper->setCenter (comboBox, numberOfColumns * selectorReferenceWidth / 2, 50);
    helper->centerInParent (modelList, 0, -110);
    // Truncated to whole pixels: at a ratio of 0.5 a row is 71 high (71.5 cut).
    modelList.setRowHeight (static_cast<int> (selectorRowHeight * ratio));
    auto& header = modelList.getHeader();
    // The list numbers its columns from 1, so the ids run up to the count.
    for (int id = 1; id <= header.getNumColumns (false); ++id)
        header.setColumnWidth (id, static_cast<int> (ratio * helper->getReferenceWidth()));
}

void ModelSelectorComponent::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // A pick and a background click send the same message, so both close.
    if (source == &modelList)
        inputAttemptWhenModal();
}

bool ModelSelectorComponent::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    if (key.getKeyCode() == juce::KeyPress::rightKey)
    {
        comboBox.showPopup();
        return true;
    }
    if (key.getKeyCode() == juce::KeyPress::escapeKey)
    {
        inputAttemptWhenModal();
        return true;
    }
    return false;
}
