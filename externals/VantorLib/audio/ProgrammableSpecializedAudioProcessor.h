#pragma once

#include "VantorLib/audio/SpecializedAudioProcessor.h"
#include "VantorLib/core/ProgrammableComponent.h"

namespace VantorLib
{

/** A specialised processor with parameters and programs: a subclass registers its parameters and metadata, calls
    reloadProgram at the end of its constructor, and reacts to changes in onParameterValueChange and
    onMetadataValueChange. Changes run synchronously on the calling thread; the parameter values themselves may be
    set on one thread while another processes. */
template <typename T>
class ProgrammableSpecializedAudioProcessor : public SpecializedAudioProcessor<T>, public ProgrammableComponent
{
public:
    ProgrammableSpecializedAudioProcessor (int numInputs, int numOutputs, float initialSampleRate,
                                           const String& componentName, int numParameters)
        : SpecializedAudioProcessor<T> (numInputs, numOutputs, initialSampleRate),
          ProgrammableComponent (componentName, numParameters)
    {
    }

    /** Releases the programmable part (listeners, programs, name) first, then the processor part. */
    ~ProgrammableSpecializedAudioProcessor() override = default;
};

extern template class ProgrammableSpecializedAudioProcessor<double>;

} // namespace VantorLib
