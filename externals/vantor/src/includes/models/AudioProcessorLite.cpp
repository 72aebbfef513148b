/*
 * Instantiates the double and float processor bases that the header declares extern.
 */
#include "models/AudioProcessorLite.h"

template class VantorLib::BasicAudioProcessorLite<double, Vantor::ModelWrapperFamily>;
template class VantorLib::BasicAudioProcessorLite<float, Vantor::ModelWrapperFamily>;
