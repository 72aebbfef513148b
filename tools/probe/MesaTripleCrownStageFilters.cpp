// The Triple Crown model's stage filters in the stagefilter command's table, with the source impedances the model
// passes them.

#include "StageFilterClasses.h"

#include "VantorLib/models/MesaTripleCrown/NamespacedMesaTripleCrownIncludeAll.h"

namespace probe
{
namespace
{
std::unique_ptr<StageFilterInstance> makeMesaTripleCrownPowerAmp (float rate, double, const std::vector<float>& knobs)
{
    using Filter = VantorLib::MesaTripleCrownLinearizedPowerAmp;
    using Base = VantorLib::ParametricIIRFilter<double, 5, 3, VantorLib::TDFII, VantorLib::ZTransformMethod::bilinear>;
    return std::make_unique<ParametricStageFilter<Filter, Base>> (new Filter (rate), knobs);
}
} // namespace

void addMesaTripleCrownStageFilters (std::vector<StageFilterClass>& table)
{
    using namespace VantorLib;
    // Source impedances (ohms) from the driving stages with rp = 62.5 kOhm: stage 1 (rp || 220 kOhm), stage 2
    // (rp || 100 kOhm), stage 3 (100 kOhm || ((mu + 1) 39 kOhm + rp), mu = 89.5544) and the cathode follower.
    constexpr double stage1Zs = 48672.566371681416;
    constexpr double followerZs = 2885.4501812981975;
    table.push_back ({ "MesaTripleCrownInterstage12Orange", 2, true, stage1Zs,
                       makeParametricStageFilter<MesaTripleCrownInterstage12Orange> });
    table.push_back ({ "MesaTripleCrownInterstage12Red", 2, true, stage1Zs,
                       makeParametricStageFilter<MesaTripleCrownInterstage12Red> });
    table.push_back ({ "MesaTripleCrownInterstage23OrangeRed", 0, true, 38461.53846153846,
                       makeFixedStageFilter<MesaTripleCrownInterstage23OrangeRed> });
    table.push_back ({ "MesaTripleCrownInterstage34OrangeRed", 0, true, 97292.99652723939,
                       makeFixedStageFilter<MesaTripleCrownInterstage34OrangeRed> });
    table.push_back ({ "MesaTripleCrownTonestackOrange", 7, true, followerZs,
                       makeParametricStageFilter<MesaTripleCrownTonestackOrange> });
    table.push_back (
        { "MesaTripleCrownTonestackRed", 7, true, followerZs, makeParametricStageFilter<MesaTripleCrownTonestackRed> });
    table.push_back ({ "MesaTripleCrownLinearizedPowerAmp", 3, false, 0.0, makeMesaTripleCrownPowerAmp });
}

} // namespace probe
