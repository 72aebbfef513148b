#pragma once

#include "VantorLib/audio/AudioProcessorLite.h"

namespace Vantor
{
/** Tag of the application's use of the lite processor: the base of the wrappers around the circuit models. */
struct ModelWrapperFamily;
} // namespace Vantor

/** The base of the application's wrappers around the circuit models (instantiated for double and float): the design
    of VantorLib::AudioProcessorLite, as a type of its own so that a wrapper and a model never stand in for each
    other. */
template <typename T>
using AudioProcessorLite = VantorLib::BasicAudioProcessorLite<T, Vantor::ModelWrapperFamily>;

extern template class VantorLib::BasicAudioProcessorLite<double, Vantor::ModelWrapperFamily>;
extern template class VantorLib::BasicAudioProcessorLite<float, Vantor::ModelWrapperFamily>;
