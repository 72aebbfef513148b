#pragma once

#include "vantor_audio/processors/SpecializedAudioProcessor.h"
#include "vantor_components/programs/ProgrammableComponent.h"

namespace Vantor
{

/** A processor for one sample type T that also accepts the other (SpecializedAudioProcessor) and
    is driven by programs (ProgrammableComponent): indexed, named parameters, metadata and a
    current program.

    A concrete module overrides the normal handlers of its routings and the program hooks,
    typically onParameterValueChange, which maps parameter values onto its signal path.
    Destroying it through a pointer to either base destroys the whole object: the programmable
    part first, then the conversion buffers. */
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

    ~ProgrammableSpecializedAudioProcessor() override = default;
};

} // namespace Vantor
