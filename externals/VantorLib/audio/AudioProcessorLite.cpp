/*
 * Provides the one compiled instantiation of the lite processor base for double, matching the
 * extern template declaration in the header.
 */
#include "VantorLib/audio/AudioProcessorLite.h"

namespace VantorLib
{

template class BasicAudioProcessorLite<double, CircuitModelFamily>;

} // namespace VantorLib
