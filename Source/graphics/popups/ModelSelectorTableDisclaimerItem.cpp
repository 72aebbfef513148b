/*
 * Shows a fixed notice as a heading above a body text. The constructor sets up both labels once in
 * reference units, and resized places them and refits their fonts at every size change.
 */
#include "graphics/popups/ModelSelectorTableDisclaimerItem.h"

#include "graphics/look_and_feel/RigloftLookAndFeel.h"

namespace
{
constexpr int disclaimerReferenceWidth = 1500;
constexpr int disclaimerReferenceHeight = 152;
constexpr float disclaimerFontHeight = 18.0f;
} // namespace

// Static, so that ModelSelectorTableListBox::loadData can store the text without building a row.
juce::String ModelSelectorTableDisclaimerItem::getNoticeText()
{
    return "All names of amps, pedals, cabinets, microphones, and other gear and/or accessory brands are trademarks "
           "owned by their respective manufacturers and are in no way affiliated with Zarn Tones.\n"
           "Product names are simply used for the purpose of identifying the hardware that was used as reference when "
           "creating the digital models.";
}

ModelSelectorTableDisclaimerItem::ModelSelectorTableDisclaimerItem (juce::TableListBoxModel& tableModelToUse, int row,
                                                                    int column)
    : tableModel (tableModelToUse), rowNumber (row), columnId (column),
      layout (this, disclaimerReferenceWidth, disclaimerReferenceHeight)
{
    RigloftLookAndFeel::getInstance();
    const juce::Colour textColour = RigloftLookAndFeel::getThemeTextColour();

    headingLabel.setText ("Disclaimer:", juce::dontSendNotification);
    headingLabel.setFont (
        juce::Font (RigloftLookAndFeel::Fonts::getDefaultFontBold()).withHeight (disclaimerFontHeight));
    headingLabel.setJustificationType (juce::Justification::bottomLeft);
    // Reference units: centred at 750 in resized, a width of 1484 leaves 8 free on either side of
    // 1500.
    headingLabel.setSize (1484, 36);
    // Presses fall through the label to this component, which has no mouseDown of its own, so no
    // cellClicked call follows.
    headingLabel.setInterceptsMouseClicks (false, false);
    headingLabel.setColour (juce::Label::textColourId, textColour);

    bodyLabel.setText (getNoticeText(), juce::dontSendNotification);
    bodyLabel.setFont (juce::Font (RigloftLookAndFeel::Fonts::getDefaultFont()));
    bodyLabel.setJustificationType (juce::Justification::topLeft);
    bodyLabel.setSize (1484, 92);
    bodyLabel.setInterceptsMouseClicks (false, false);
    bodyLabel.setColour (juce::Label::textColourId, textColour);

    addAndMakeVisible (headingLabel);
    addAndMakeVisible (bodyLabel);

    // Comes last because it triggers resized, which needs both labels set up.
    setSize (disclaimerReferenceWidth, disclaimerReferenceHeight);
}

ModelSelectorTableDisclaimerItem::~ModelSelectorTableDisclaimerItem() = default;

void ModelSelectorTableDisclaimerItem::paint (juce::Graphics& g)
{
    RigloftLookAndFeel::getInstance();
    // Read at every paint, whereas the text colour is fixed in the constructor.
    g.fillAll (RigloftLookAndFeel::getThemeBackgroundColour());
}

void ModelSelectorTableDisclaimerItem::resized()
{
    // The heading spans 18 to 54 in reference units and the body starts at 66, a gap of 12.
    layout.setCenter (headingLabel, 750, 36);
    layout.setCenter (bodyLabel, 750, 112);
    layout.resizeLabelFont (headingLabel, disclaimerFontHeight);
    // The body gets its height here; the constructor sets its font without one.
    layout.resizeLabelFont (bodyLabel, disclaimerFontHeight);
}
