/*
 * Supplies the shared triode records of this model, each a pairing of one grid-current law, one
 * plate-current law and one set of tube constants. The accessors all read the same object, so the
 * first call to any of them builds the whole set and later calls return references into it.
 * Nothing is computed per stage here.
 */
#include "VantorLib/models/DiezelVH4/DiezelVH4TriodeModels.h"

namespace VantorLib::DiezelVH4TriodeModels
{
namespace
{
struct DiezelVH4DeviceObjects
{
    // Members are initialised in declaration order, so the four laws must stay above the three
    // records: each makeTriodeModel call below takes two of them, which have to be constructed by
    // then.
    KorenTriodePlateCurrentModel koren{ AmpTriodeConstants::koren };
    ZoelzerTriodeGridCurrentModel zoelzer{ AmpTriodeConstants::zoelzer };
    VantorTriodePlateCurrentModel vantor{ AmpTriodeConstants::vantor };
    QuadraticToLinearTriodeGridCurrentModel quadraticToLinear{ AmpTriodeConstants::quadraticToLinear };
    TriodeModel composite = AmpTriodeConstants::makeTriodeModel (zoelzer, koren, components);
    TriodeModel hd = AmpTriodeConstants::makeTriodeModel (quadraticToLinear, vantor, components);
    TriodeModel hdNoCi = AmpTriodeConstants::makeTriodeModel (quadraticToLinear, vantor, componentsNoCi);
};

const DiezelVH4DeviceObjects& diezelVH4Objects() noexcept
{
    return AmpTriodeConstants::builtOnce<DiezelVH4DeviceObjects>();
}
} // namespace

const KorenTriodePlateCurrentModel& korenPlateCurrentModel() noexcept
{
    return diezelVH4Objects().koren;
}
const ZoelzerTriodeGridCurrentModel& zoelzerGridCurrentModel() noexcept
{
    return diezelVH4Objects().zoelzer;
}
const VantorTriodePlateCurrentModel& vantorTriodePlateCurrentModel() noexcept
{
    return diezelVH4Objects().vantor;
}
const QuadraticToLinearTriodeGridCurrentModel& quadraticToLinearTriodeGridCurrentModel() noexcept
{
    return diezelVH4Objects().quadraticToLinear;
}
const TriodeModel& compositeModel() noexcept
{
    return diezelVH4Objects().composite;
}
const TriodeModel& hdModel() noexcept
{
    return diezelVH4Objects().hd;
}
const TriodeModel& hdModelNoCi() noexcept
{
    return diezelVH4Objects().hdNoCi;
}

} // namespace VantorLib::DiezelVH4TriodeModels
