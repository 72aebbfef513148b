#pragma once

#include "vantor_components/parameters/ParametricComponent.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace Vantor
{

/** The JUCE parameter type T with the one difference that hosts see a meta parameter: one whose
    changes move other parameters. */
template <typename T>
class ParametricComponent::MetaParameter : public T
{
public:
    using T::T;

    bool isMetaParameter() const override { return true; }
};

} // namespace Vantor
