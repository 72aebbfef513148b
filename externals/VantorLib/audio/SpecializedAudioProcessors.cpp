// The sample type of the library's processors: their templates are instantiated once here.

#include "VantorLib/audio/ProgrammableSpecializedAudioProcessor.h"

namespace VantorLib
{

template class BaseSpecializedAudioProcessor<double>;
template class SpecializedAudioProcessor<double>;
template class ProgrammableSpecializedAudioProcessor<double>;

} // namespace VantorLib
