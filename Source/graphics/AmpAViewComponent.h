#pragma once

#include "graphics/BaseAmpViewComponent.h"

/** The amp view of slot A: model parameter 28, panels bound to parameters 38-124. */
class AmpAViewComponent : public BaseAmpViewComponent
{
public:
    explicit AmpAViewComponent (TessivarAudioProcessor& processor, const juce::String& name = {});
    ~AmpAViewComponent() override;

    /** The first parameter of each panel's block, panel 1 to 6. */
    static constexpr int firstParameters[6] = { 38, 48, 57, 75, 91, 102 };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AmpAViewComponent)
};
