/*
 * Holds the amp models as a list of XML elements and serves each table cell from it. loadData
 * writes the models in name order and appends the notice; refreshComponentForCell turns an element
 * into a row component. A press on a model row returns as cellClicked, which writes the model
 * through setAndLoadAmpModel and then sends the change message that closes the selector. Two
 * conventions hold this together: an element's position decides its cell, and a third attribute
 * marks the notice.
 */
#include "graphics/popups/ModelSelectorTableListBox.h"

#include "graphics/popups/ModelSelectorTableDisclaimerItem.h"
#include "graphics/popups/ModelSelectorTableItem.h"
#include "vantor_components/programs/MetadataValue.h"
#include "vantor_core/containers/Array.h"

namespace
{
constexpr int modelListColumnWidth = 1500;
constexpr int modelListHeight = 615;
} // namespace

// Gives the display order, which ignores case.
int ModelSelectorTableListBox::DataEntry::Comparator::compare (const DataEntry& first, const DataEntry& second) const
{
    return first.name.compareIgnoreCase (second.name);
}

// Identity is the model, not the name, so two entries that sort as equal can still be different.
bool ModelSelectorTableListBox::DataEntry::Comparator::equals (const DataEntry& first, const DataEntry& second) const
{
    return first.model == second.model;
}

ModelSelectorTableListBox::ModelSelectorTableListBox (TessivarAudioProcessor& processorToUse, int columns,
                                                      TessivarAudioProcessor::Parameter::Value parameter)
    : juce::TableListBox ("ModelSelectorTableListBox", this), processor (processorToUse),
      numColumns (juce::jmax (1, columns)), modelParameter (parameter),
      resizeHelper (this, modelListColumnWidth * juce::jmax (1, columns), modelListHeight)
{
    jassert (columns > 0);
    // JUCE does not allow column id 0, so ids start at 1; getElementForCell takes the 1 off again.
    for (int i = 0; i < numColumns; ++i)
        getHeader().addColumn ("Column" + juce::String (i), i + 1, modelListColumnWidth);
    // Hides the header, while its columns still divide the rows.
    setHeaderHeight (0);
    loadData();
    // Must follow loadData, since the table asks getNumRows, which is 0 while there is no data.
    updateContent();
    setSize (numColumns * modelListColumnWidth, modelListHeight);
}

ModelSelectorTableListBox::~ModelSelectorTableListBox()
{
    modelImages.clear();
    data.reset();
}

void ModelSelectorTableListBox::loadData()
{
    data = std::make_unique<juce::XmlElement> ("models");

    Vantor::Array<DataEntry> entries;
    for (int i = 0; i < Brannoch::Model::Amplifier::count; ++i)
        entries.add ({ static_cast<Brannoch::Model::Amplifier::Value> (i), Brannoch::Model::Amplifier::getName (i) });
    // The upper bound is the last index, 5 for six entries.
    if (entries.getSize() >= 2)
        entries.sort (DataEntry::Comparator::getInstance(), 0, entries.getSize() - 1, true);

    // From here on a row number is not a model number; later code gets back to the model through
    // its name.
    for (int i = 0; i < entries.getSize(); ++i)
    {
        const Brannoch::Model::Amplifier::Value model = entries[i].model;
        const juce::String name = Brannoch::Model::Amplifier::getName (model);
        // The key matters as well as the image: refreshComponentForCell recognises a model row by
        // finding its name in this map.
        modelImages.set (name, Brannoch::Model::Amplifier::getBackgroundImage (model));
        auto* element = data->createNewChildElement ("model");
        element->setAttribute ("name", name);
        element->setAttribute ("description", Brannoch::Model::Amplifier::getDescription (model));
    }

    // Added after the sort so that it stays last whatever the models are called.
    auto* disclaimer = data->createNewChildElement ("model");
    disclaimer->setAttribute ("name", "disclaimer");
    disclaimer->setAttribute ("description", ModelSelectorTableDisclaimerItem::getNoticeText());
    // Only the presence of this third attribute counts, not its value; models have two.
    disclaimer->setAttribute ("flag", juce::String());
}

const juce::XmlElement* ModelSelectorTableListBox::getElementForCell (int rowNumber, int columnId) const
{
    if (data == nullptr || rowNumber < 0 || columnId < 1 || columnId > numColumns)
        return nullptr;
    // With two columns, row 1 and column 2 give 1 x 2 + 2 - 1 = 3, the fourth element. Past the
    // end JUCE returns null, which leaves the cell empty.
    return data->getChildElement (rowNumber * numColumns + columnId - 1);
}

int ModelSelectorTableListBox::getNumRows()
{
    if (data == nullptr)
        return 0;
    const int children = data->getNumChildElements();
    // Rounds up: seven elements in two columns make 3 full rows and a part-filled one, so 4.
    return children / numColumns + (children % numColumns != 0 ? 1 : 0);
}

// Nothing is drawn here or in paintCell, because the cell components paint themselves.
void ModelSelectorTableListBox::paintRowBackground (juce::Graphics&, int, int, int, bool) {}

void ModelSelectorTableListBox::paintCell (juce::Graphics&, int, int, int, int, bool) {}

void ModelSelectorTableListBox::paint (juce::Graphics&) {}

// The table hands over ownership of the existing component, so each path either deletes it or
// returns it. Items are replaced rather than updated because their row, column and model are
// const.
juce::Component* ModelSelectorTableListBox::refreshComponentForCell (int rowNumber, int columnId, bool,
                                                                     juce::Component* existing)
{
    if (data == nullptr)
        return existing;
    const juce::XmlElement* element = getElementForCell (rowNumber, columnId);
    if (element == nullptr)
    {
        delete existing;
        return nullptr;
    }
    const juce::String name = element->getStringAttribute ("name");
    if (modelImages.contains (name))
    {
        delete existing;
        return new ModelSelectorTableItem (*this, rowNumber, columnId, Brannoch::Model::Amplifier::fromName (name));
    }
    if (element->getNumAttributes() > 2)
    {
        delete existing;
        return new ModelSelectorTableDisclaimerItem (*this, rowNumber, columnId);
    }
    return existing;
}

void ModelSelectorTableListBox::cellClicked (int rowNumber, int columnId, const juce::MouseEvent&)
{
    const juce::XmlElement* element = getElementForCell (rowNumber, columnId);
    // An empty cell or the notice sends no message, so the selector stays open.
    if (element == nullptr || element->getNumAttributes() > 2)
        return;
    setAndLoadAmpModel (element->getStringAttribute ("name"));
    // Sent after the write, so a listener finds the new model in place.
    sendChangeMessage();
}

void ModelSelectorTableListBox::backgroundClicked (const juce::MouseEvent&)
{
    // Nothing has been written, yet the selector closes just as after a pick.
    sendChangeMessage();
}

// Does for the list what ModelSelectorComponent::applyModel does for the combo box, so a change to
// the cabinet rule concerns both.
void ModelSelectorTableListBox::setAndLoadAmpModel (juce::String modelName)
{
    using Parameter = TessivarAudioProcessor::Parameter;
    using Metadata = TessivarAudioProcessor::Metadata;

    const int model = Brannoch::Model::Amplifier::fromName (modelName);
    juce::AudioProcessorParameter* parameter = processor.getParameters()[modelParameter];
    // JUCE arrays return null for an index out of range.
    if (parameter == nullptr)
    {
        jassertfalse; // not an index of the processor's parameters
        return;
    }
    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (TessivarAudioProcessor::ampModelValue (model));
    parameter->endChangeGesture();

    const bool sideA = modelParameter == Parameter::ampAModel;
    // Only a stored boolean true counts: a foreign bank may hold anything under the key.
    if (!Vantor::MetadataValue::getBool (
            processor.getMetadataValue (sideA ? Metadata::AmpCabinetALocked : Metadata::AmpCabinetBLocked), false))
        return;

    // The value as the current program stored it; without a current program, the host parameter's (the same value).
    const int readBack = sideA ? Parameter::ampAModel : Parameter::ampBModel;
    // Stays 0 if there is neither a current program nor a parameter at that index.
    float value = 0.0f;
    if (auto* program = processor.findCurrentProgram())
        value = program->getParameterValue (readBack);
    else if (auto* hostParameter = processor.getParameters()[readBack])
        value = hostParameter->getValue();

    // The stored value gives a cabinet number and that number a name, which goes into both cabinet
    // keys of the slot.
    const Vantor::Variant cabinet (
        TessivarAudioProcessor::builtInCabinetName (TessivarAudioProcessor::cabinetNumberForAmpValue (value)));
    (void)processor.setMetadataValue (sideA ? Metadata::InternalCabinetA : Metadata::InternalCabinetB, cabinet);
    (void)processor.setMetadataValue (sideA ? Metadata::InternalCabinetA2 : Metadata::InternalCabinetB2, cabinet);
}
