/*
 * Compiles the float crossfader's members here, as the header's extern template declaration
 * requires.
 */
#include "vantor_dsp/crossfade/SpecializedAudioProcessorCrossfader.h"

namespace Vantor
{

template class SpecializedAudioProcessorCrossfader<float>;

} // namespace Vantor
