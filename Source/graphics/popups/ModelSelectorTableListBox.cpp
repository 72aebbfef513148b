#include "graphics/popups/ModelSelectorTableListBox.h"

#include "graphics/look_and_feel/RigloftLookAndFeel.h"
#include "graphics/popups/AmplifierModel.h"
#include "graphics/popups/ModelSelectorComponent.h"
#include "graphics/popups/ModelSelectorTableDisclaimerItem.h"

namespace
{
constexpr int modelListColumnWidth = 1500;
constexpr int modelListHeight = 615;

std::unique_ptr<juce::XmlElement> makeModelListTree()
{
    auto tree = std::make_unique<juce::XmlElement> ("models");
    for (int i = 0; i < Brannoch::Model::Amplifier::count; ++i)
    {
        auto* model = tree->createNewChildElement ("model");
        model->setAttribute ("name", "Amp " + juce::String (i + 1));
        model->setAttribute ("description", juce::String());
    }
    auto* disclaimer = tree->createNewChildElement ("model");
    disclaimer->setAttribute ("name", "disclaimer");
    disclaimer->setAttribute ("description", ModelSelectorTableDisclaimerItem::getNoticeText());
    disclaimer->setAttribute ("flag", juce::String());
    return tree;
}
} // namespace

ModelSelectorTableListBox::ModelSelectorTableListBox (TessivarAudioProcessor& processorToUse, int columns,
                                                      TessivarAudioProcessor::Parameter::Value parameter)
    : juce::TableListBox ({}, this), processor (processorToUse), numberOfColumns (juce::jmax (1, columns)),
      modelParameter (parameter), models (makeModelListTree())
{
    jassert (columns > 0);
    for (int i = 0; i < numberOfColumns; ++i)
        getHeader().addColumn ("Column" + juce::String (i), i + 1, modelListColumnWidth);
    setHeaderHeight (0);
    updateContent();
    setSize (numberOfColumns * modelListColumnWidth, modelListHeight);
}

ModelSelectorTableListBox::~ModelSelectorTableListBox() = default;

bool ModelSelectorTableListBox::isDisclaimer (const juce::XmlElement& element)
{
    return element.getNumAttributes() > 2;
}

const juce::XmlElement* ModelSelectorTableListBox::getElementForCell (int rowNumber, int columnId) const
{
    if (rowNumber < 0 || columnId < 1 || columnId > numberOfColumns)
        return nullptr;
    return models->getChildElement (columnId + rowNumber * numberOfColumns - 1);
}

int ModelSelectorTableListBox::getNumRows()
{
    return (models->getNumChildElements() + numberOfColumns - 1) / numberOfColumns;
}

void ModelSelectorTableListBox::paintRowBackground (juce::Graphics& g, int, int, int, bool)
{
    g.fillAll (RigloftLookAndFeel::getThemeBackgroundColour());
}

void ModelSelectorTableListBox::paintCell (juce::Graphics& g, int rowNumber, int columnId, int width, int height, bool)
{
    const juce::XmlElement* element = getElementForCell (rowNumber, columnId);
    if (element == nullptr || isDisclaimer (*element))
        return;
    g.setColour (RigloftLookAndFeel::getThemeTextColour());
    g.setFont (juce::Font (RigloftLookAndFeel::Fonts::getDefaultFontBold()).withHeight ((float)height * 0.3f));
    g.drawText (element->getStringAttribute ("name"), 0, 0, width, height, juce::Justification::centred, true);
}

juce::Component* ModelSelectorTableListBox::refreshComponentForCell (int rowNumber, int columnId, bool,
                                                                     juce::Component* existing)
{
    const juce::XmlElement* element = getElementForCell (rowNumber, columnId);
    if (element == nullptr || !isDisclaimer (*element))
    {
        delete existing;
        return nullptr;
    }
    if (auto* item = dynamic_cast<ModelSelectorTableDisclaimerItem*> (existing))
        if (item->rowNumber == rowNumber && item->columnId == columnId)
            return item;
    delete existing;
    return new ModelSelectorTableDisclaimerItem (*this, rowNumber, columnId);
}

void ModelSelectorTableListBox::cellClicked (int rowNumber, int columnId, const juce::MouseEvent&)
{
    const juce::XmlElement* element = getElementForCell (rowNumber, columnId);
    if (element == nullptr || isDisclaimer (*element))
        return;
    ModelSelectorComponent::applyModel (processor, modelParameter,
                                        Brannoch::Model::Amplifier::fromName (element->getStringAttribute ("name")));
    sendChangeMessage();
}

void ModelSelectorTableListBox::backgroundClicked (const juce::MouseEvent&)
{
    sendChangeMessage();
}
