// The VH4 model's stage filters in the stagefilter command's table, with the source resistances the model passes
// them.

#include "StageFilterClasses.h"

#include "VantorLib/models/DiezelVH4/NamespacedDiezelVH4IncludeAll.h"

namespace probe
{
namespace
{
// The input filter is built from the rate alone, so the source resistance and the parameter list
// stay unnamed and are ignored.
std::unique_ptr<StageFilterInstance> makeInput (float rate, double, const std::vector<float>&)
{
    return std::make_unique<FixedStageFilter<VantorLib::DiezelVH4InputFilter>> (
        std::make_unique<VantorLib::DiezelVH4InputFilter> (rate));
}

// Hands the source resistance on to the filter but ignores the parameter list, which agrees with
// the 0 in its table row.
std::unique_ptr<StageFilterInstance> makeInterstage23Channel3 (float rate, double zs, const std::vector<float>&)
{
    return std::make_unique<FixedStageFilter<VantorLib::DiezelVH4Interstage23Channel3>> (
        std::make_unique<VantorLib::DiezelVH4Interstage23Channel3> (rate, zs));
}
} // namespace

// Appends to the caller's table and leaves existing rows alone. The second value of a row is 0 for
// the two factories above that ignore the parameter list, and the third is false only where the
// factory ignores the source resistance. The value of stageZs follows from 62500 * 120000 / 182500
// = 41095.89 ohms.
void addDiezelVH4StageFilters (std::vector<StageFilterClass>& table)
{
    using namespace VantorLib;
    // The three triode stages that drive the filters: 62.5 kOhm plate resistance parallel to 120 kOhm.
    constexpr double stageZs = 41095.890410958906;
    table.push_back ({ "DiezelVH4InputFilter", 0, false, 0.0, makeInput });
    table.push_back ({ "DiezelVH4Interstage12Channel2", 1, true, stageZs,
                       makeParametricStageFilter<DiezelVH4Interstage12Channel2> });
    table.push_back ({ "DiezelVH4Interstage23Channel2", 1, true, stageZs,
                       makeParametricStageFilter<DiezelVH4Interstage23Channel2> });
    table.push_back ({ "DiezelVH4Interstage12Channel3", 1, true, stageZs,
                       makeParametricStageFilter<DiezelVH4Interstage12Channel3> });
    table.push_back ({ "DiezelVH4Interstage23Channel3", 0, true, stageZs, makeInterstage23Channel3 });
    // The only row with a source resistance that is neither 0.0 nor stageZs.
    table.push_back (
        { "DiezelVH4LinearizedPowerAmp", 3, true, 1000.0, makeParametricStageFilter<DiezelVH4LinearizedPowerAmp> });
    table.push_back (
        { "DiezelVH4TonestackChannel2", 4, true, stageZs, makeParametricStageFilter<DiezelVH4TonestackChannel2> });
    table.push_back (
        { "DiezelVH4TonestackChannel3", 4, true, stageZs, makeParametricStageFilter<DiezelVH4TonestackChannel3> });
}

} // namespace probe
