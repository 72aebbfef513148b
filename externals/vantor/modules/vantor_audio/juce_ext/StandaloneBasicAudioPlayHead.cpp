/*
 * Answers position queries with a position that carries only the tempo, read from an atomic.
 */
#include "vantor_audio/juce_ext/StandaloneBasicAudioPlayHead.h"

namespace Vantor::juce_ext
{

juce::Optional<juce::AudioPlayHead::PositionInfo> StandaloneBasicAudioPlayHead::getPosition() const
{
    PositionInfo info;
    info.setBpm (tempoBpm.load (std::memory_order_relaxed));
    return info;
}

} // namespace Vantor::juce_ext
