/*
 * Compiles the single double instantiation that the header declares extern.
 */
#include "VantorLib/audio/AmpSimulatorProcessor.h"

namespace VantorLib
{

template class AmpSimulatorProcessor<double>;

} // namespace VantorLib
