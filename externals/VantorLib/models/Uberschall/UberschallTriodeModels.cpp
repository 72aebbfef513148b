/*
 * Builds one shared set of triode grid, plate and composite laws on first use and hands out
 * references to its parts.
 */
#include "VantorLib/models/Uberschall/UberschallTriodeModels.h"

namespace VantorLib::UberschallTriodeModels
{
namespace
{
struct DeviceObjects
{
    KorenTriodePlateCurrentModel koren{ AmpTriodeConstants::koren };
    ZoelzerTriodeGridCurrentModel zoelzer{ AmpTriodeConstants::zoelzer };
    // Must stay declared after koren and zoelzer: members initialise in declaration order, and
    // this one is made from both.
    TriodeModel composite = AmpTriodeConstants::makeTriodeModel (zoelzer, koren, components);
};

const DeviceObjects& objects() noexcept
{
    return AmpTriodeConstants::builtOnce<DeviceObjects>();
}
} // namespace

const KorenTriodePlateCurrentModel& korenPlateCurrentModel() noexcept
{
    return objects().koren;
}
const ZoelzerTriodeGridCurrentModel& zoelzerGridCurrentModel() noexcept
{
    return objects().zoelzer;
}
const TriodeModel& compositeModel() noexcept
{
    return objects().composite;
}

} // namespace VantorLib::UberschallTriodeModels
