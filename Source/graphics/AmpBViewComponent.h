#pragma once

#include "graphics/BaseAmpViewComponent.h"

/** The amp view of slot B: model parameter 30, panels bound to parameters 125-211. */
class AmpBViewComponent : public BaseAmpViewComponent
{
public:
    explicit AmpBViewComponent (TessivarAudioProcessor& processor, const juce::String& name = {});
    ~AmpBViewComponent() override;

    /** The first parameter of each panel's block, panel 1 to 6. */
    static constexpr int firstParameters[6] = { 125, 135, 144, 162, 178, 189 };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AmpBViewComponent)
};
