/*
 * Builds one shared set of triode models on demand and hands out references to its members; the
 * three accessors read the same object.
 */
#include "VantorLib/models/AmpegSVT/AmpegSVTTriodeModels.h"

namespace VantorLib::AmpegSVTTriodeModels
{
namespace
{
struct AmpegSVTDeviceObjects
{
    // Declaration order matters: composite is built from zoelzer and koren, so both must be
    // declared, and thus initialised, before it.
    KorenTriodePlateCurrentModel koren{ AmpTriodeConstants::koren };
    ZoelzerTriodeGridCurrentModel zoelzer{ AmpTriodeConstants::zoelzer };
    TriodeModel composite = AmpTriodeConstants::makeTriodeModel (zoelzer, koren, components);
};

const AmpegSVTDeviceObjects& ampegSVTObjects() noexcept
{
    return AmpTriodeConstants::builtOnce<AmpegSVTDeviceObjects>();
}
} // namespace

const KorenTriodePlateCurrentModel& korenPlateCurrentModel() noexcept
{
    return ampegSVTObjects().koren;
}
const ZoelzerTriodeGridCurrentModel& zoelzerGridCurrentModel() noexcept
{
    return ampegSVTObjects().zoelzer;
}
const TriodeModel& compositeModel() noexcept
{
    return ampegSVTObjects().composite;
}

} // namespace VantorLib::AmpegSVTTriodeModels
