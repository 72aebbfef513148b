#pragma once

#include "placeholders/SwapfieldPluginInterface.h"

class TessivarAudioProcessor;

/** The processor's side of the preset-sharing service: it keeps a reference to the processor. */
class SwapfieldPluginImpl : public SwapfieldPluginInterface
{
public:
    explicit SwapfieldPluginImpl (TessivarAudioProcessor& processor) : processor (processor) {}
    ~SwapfieldPluginImpl() override = default;

    TessivarAudioProcessor& getProcessor() const noexcept { return processor; }

private:
    TessivarAudioProcessor& processor;
};
