#pragma once

#include "vantor_core/memory/Singleton.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

namespace Vantor::juce_ext
{

/** The play head of the standalone program, where no host supplies a transport: a fixed tempo
    and nothing else. One process-wide instance, created on first use.

    The tempo is written by its owner on the message thread and read by JUCE on the audio thread,
    each as one atomic value. */
class StandaloneBasicAudioPlayHead : public juce::AudioPlayHead, public Singleton<StandaloneBasicAudioPlayHead>
{
public:
    ~StandaloneBasicAudioPlayHead() override = default;

    /** Always present: the tempo set to tempoBpm; no time, position, bar, time signature, loop,
        frame rate or host time; not playing, recording or looping. */
    juce::Optional<PositionInfo> getPosition() const override;

    /** Beats per minute; 120 when the instance is created. */
    std::atomic<double> tempoBpm { 120.0 };

private:
    friend class Singleton<StandaloneBasicAudioPlayHead>;
    StandaloneBasicAudioPlayHead() = default;
};

} // namespace Vantor::juce_ext
