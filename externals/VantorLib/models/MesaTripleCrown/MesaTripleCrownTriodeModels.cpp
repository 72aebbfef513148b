/*
 * Builds the tube laws and the triode models made from them as one shared set, and hands out
 * read-only references to its parts. Each accessor goes through objects(), so whichever is called
 * first builds the whole set and later calls return the same objects.
 */
#include "VantorLib/models/MesaTripleCrown/MesaTripleCrownTriodeModels.h"

namespace VantorLib::MesaTripleCrownTriodeModels
{
namespace
{
// Members are initialised in the order of declaration, and the three composite models take the
// grid and plate laws as arguments, so the four laws must stay declared above them.
struct DeviceObjects
{
    KorenTriodePlateCurrentModel koren{ AmpTriodeConstants::koren };
    ZoelzerTriodeGridCurrentModel zoelzer{ AmpTriodeConstants::zoelzer };
    VantorTriodePlateCurrentModel vantor{ AmpTriodeConstants::vantor };
    QuadraticToLinearTriodeGridCurrentModel quadraticToLinear{ AmpTriodeConstants::quadraticToLinear };
    TriodeModel composite = AmpTriodeConstants::makeTriodeModel (zoelzer, koren, components);
    TriodeModel compositeVantor = AmpTriodeConstants::makeTriodeModel (quadraticToLinear, vantor, components);
    TriodeModel hdNoCi = AmpTriodeConstants::makeTriodeModel (quadraticToLinear, vantor, componentsNoCi);
};

const DeviceObjects& objects() noexcept
{
    // The references handed out stay valid until the program ends, because the set is never
    // destroyed.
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
const VantorTriodePlateCurrentModel& vantorTriodePlateCurrentModel() noexcept
{
    return objects().vantor;
}
const QuadraticToLinearTriodeGridCurrentModel& quadraticToLinearTriodeGridCurrentModel() noexcept
{
    return objects().quadraticToLinear;
}
const TriodeModel& compositeModel() noexcept
{
    return objects().composite;
}
const TriodeModel& compositeModelVantor() noexcept
{
    return objects().compositeVantor;
}
const TriodeModel& hdModelNoCi() noexcept
{
    return objects().hdNoCi;
}

} // namespace VantorLib::MesaTripleCrownTriodeModels
