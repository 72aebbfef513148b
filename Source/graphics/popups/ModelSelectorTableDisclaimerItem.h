#pragma once

#include "vantor_audio/juce_ext/ComponentResizeHelper.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The last row of the amp model list: the notice that the hardware names are their owners' trademarks. A heading and
    a body text over the theme background, scaled from a 1500 x 152 reference; it takes no clicks. Message thread. */
class ModelSelectorTableDisclaimerItem : public juce::Component
{
public:
    /** The list that made the row and the cell's row and column (kept, not read). */
    ModelSelectorTableDisclaimerItem (juce::TableListBoxModel& tableModel, int rowNumber, int columnId);
    ~ModelSelectorTableDisclaimerItem() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** The notice: two sentences on two lines. */
    static juce::String getNoticeText();

    juce::TableListBoxModel& tableModel;
    const int rowNumber;
    const int columnId;
    juce::Label headingLabel;
    juce::Label bodyLabel;
    Vantor::juce_ext::ComponentResizeHelper layout;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModelSelectorTableDisclaimerItem)
};
