/*
 * Holds the one LED pair behind shockleyModelLed(), constructed from ledParameters on the first
 * call and returned by reference afterwards.
 */
#include "VantorLib/models/BrannochReravuZoduzirir/BrannochReravuZoduzirirTSDiodeModels.h"

namespace VantorLib::BrannochReravuZoduzirirTSDiodeModels
{

const ShockleyAntiparallelDiodesCurrentModel& shockleyModelLed() noexcept
{
    static const ShockleyAntiparallelDiodesCurrentModel pair (ledParameters);
    return pair;
}

} // namespace VantorLib::BrannochReravuZoduzirirTSDiodeModels
