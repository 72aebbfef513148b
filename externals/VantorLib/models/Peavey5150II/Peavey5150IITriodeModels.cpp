/*
 * Holds one shared set of triode laws and the two device records made from them, and hands out
 * references through plain accessors. Each accessor goes through objects(), so whichever is called
 * first builds the whole set.
 */
#include "VantorLib/models/Peavey5150II/Peavey5150IITriodeModels.h"

namespace VantorLib::Peavey5150IITriodeModels
{
namespace
{
// Members are initialised in declaration order, so the laws have to stay above the two records
// that are built from them.
struct DeviceObjects
{
    KorenTriodePlateCurrentModel koren{ AmpTriodeConstants::koren };
    VantorTriodePlateCurrentModel vantor{ AmpTriodeConstants::vantor };
    QuadraticToLinearTriodeGridCurrentModel quadraticToLinear{ AmpTriodeConstants::quadraticToLinear };
    TriodeModel composite = AmpTriodeConstants::makeTriodeModel (quadraticToLinear, koren, components);
    TriodeModel hdNoCi = AmpTriodeConstants::makeTriodeModel (quadraticToLinear, vantor, componentsNoCi);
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
const TriodeModel& hdModelNoCi() noexcept
{
    return objects().hdNoCi;
}

} // namespace VantorLib::Peavey5150IITriodeModels
