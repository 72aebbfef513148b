/*
 * Draws one amp row and passes a press on it to the table model, which does the loading; the item
 * writes no parameter. Hover is not stored: entering and leaving only request a repaint, and paint
 * then asks for the pointer's position and chooses both the fill and the image strength from the
 * answer.
 */
#include "graphics/popups/ModelSelectorTableItem.h"

#include "graphics/look_and_feel/RigloftLookAndFeel.h"

namespace
{
constexpr int itemReferenceWidth = 1500;
constexpr int itemReferenceHeight = 152;
constexpr float itemNameFontHeight = 27.0f;
constexpr float itemDescriptionFontHeight = 24.0f;
constexpr float itemImageAlpha = 0.8f;
} // namespace

ModelSelectorTableItem::ModelSelectorTableItem (juce::TableListBoxModel& tableModelToUse, int row, int column,
                                                Brannoch::Model::Amplifier::Value model)
    : tableModel (tableModelToUse), rowNumber (row), columnId (column), amplifier (model),
      backgroundImage (Brannoch::Model::Amplifier::getBackgroundImage (model)),
      resizeHelper (this, itemReferenceWidth, itemReferenceHeight)
{
    RigloftLookAndFeel::getInstance();
    const juce::Colour textColour = RigloftLookAndFeel::getThemeTextColour();

    nameLabel.setText (Brannoch::Model::Amplifier::getName (amplifier), juce::dontSendNotification);
    nameLabel.setFont (juce::Font (RigloftLookAndFeel::Fonts::getDefaultFontBold()));
    nameLabel.setJustificationType (juce::Justification::centredLeft);
    nameLabel.setSize (1125, 36);
    // Besides letting presses through, this keeps the hover alive: paint asks for the pointer over
    // the item without its children, so a label that caught the mouse would end the highlight.
    nameLabel.setInterceptsMouseClicks (false, true);
    nameLabel.setColour (juce::Label::textColourId, textColour);

    descriptionLabel.setText (Brannoch::Model::Amplifier::getDescription (amplifier), juce::dontSendNotification);
    descriptionLabel.setFont (juce::Font (RigloftLookAndFeel::Fonts::getDefaultFont()));
    descriptionLabel.setJustificationType (juce::Justification::topLeft);
    descriptionLabel.setSize (1109, 92);
    descriptionLabel.setInterceptsMouseClicks (false, true);
    descriptionLabel.setColour (juce::Label::textColourId, textColour);

    addAndMakeVisible (nameLabel);
    addAndMakeVisible (descriptionLabel);

    // Triggers resized, so the labels must be complete by now.
    setSize (itemReferenceWidth, itemReferenceHeight);
}

ModelSelectorTableItem::~ModelSelectorTableItem() = default;

void ModelSelectorTableItem::mouseEnter (const juce::MouseEvent&)
{
    repaint();
}

void ModelSelectorTableItem::mouseExit (const juce::MouseEvent&)
{
    repaint();
}

void ModelSelectorTableItem::mouseDown (const juce::MouseEvent& event)
{
    // Row and column are the ones given at construction, so an item is valid for that cell alone
    // and the list builds a new one on refresh.
    tableModel.cellClicked (rowNumber, columnId, event);
}

void ModelSelectorTableItem::paint (juce::Graphics& g)
{
    const bool hovered = isMouseOver (false);
    if (hovered)
        g.fillAll (RigloftLookAndFeel::getInstance()
                       .findColour (juce::TextButton::buttonColourId)
                       .overlaidWith (
                           RigloftLookAndFeel::getThemeAltColour().withMultipliedAlpha (0.75f).contrasting (0.0f)));
    else
        g.fillAll (RigloftLookAndFeel::getThemeBackgroundColour());

    // Invalid when the skin lacks the guide image: then the fill and the labels are all there is.
    if (!backgroundImage.isValid())
        return;

    // Dim a copy: the cached image is shared with every other holder of the same guide image.
    juce::Image image = backgroundImage.createCopy();
    // multiplyAllAlphas works on an alpha channel, so an image without one is converted first.
    if (!image.hasAlphaChannel())
        image = image.convertedToFormat (juce::Image::ARGB);
    image.multiplyAllAlphas (hovered ? 1.0f : itemImageAlpha);
    // The placement keeps the proportions and aligns left and top: a 300 x 152 image in a 1500 x
    // 152 row is drawn 300 wide at the left edge, not stretched.
    g.drawImage (image, juce::Rectangle<float> (0.0f, 0.0f, (float)getWidth(), (float)getHeight()),
                 juce::RectanglePlacement (juce::RectanglePlacement::xLeft | juce::RectanglePlacement::yTop), false);

    g.setColour (RigloftLookAndFeel::getThemeSecondaryColour());
    // Drawn after the image so that it stays on top, in the last pixel row: y is 70 at a height of
    // 71.
    g.drawHorizontalLine (getHeight() - 1, 0.0f, (float)getWidth());
}

void ModelSelectorTableItem::resized()
{
    // Centres, not corners: 945 less half of 1125 puts the name's left edge at about 382, and 936
    // less half of 1109 does the same for the description. The space to the left stays free for
    // the image.
    resizeHelper.setCenter (nameLabel, 945, 60);
    resizeHelper.resizeLabelFont (nameLabel, itemNameFontHeight);
    resizeHelper.setCenter (descriptionLabel, 936, 122);
    resizeHelper.resizeLabelFont (descriptionLabel, itemDescriptionFontHeight);
}
