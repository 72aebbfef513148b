// The Uberschall model's stage filters in the stagefilter command's table, with the source impedances the model
// passes them (the power-amp filters take their stored resistance R2 in the place of a source impedance).

#include "StageFilterClasses.h"

#include "VantorLib/models/Uberschall/UberschallFixedFilters.h"
#include "VantorLib/models/Uberschall/UberschallInterstage12.h"
#include "VantorLib/models/Uberschall/UberschallLinearizedPowerAmp.h"
#include "VantorLib/models/Uberschall/UberschallTonestackClean.h"
#include "VantorLib/models/Uberschall/UberschallTonestackLead.h"

namespace probe
{

void addUberschallStageFilters (std::vector<StageFilterClass>& table)
{
    using namespace VantorLib;
    // Source impedances (ohms) from the driving stages with rp = 62.5 kOhm and mu = 94.08.
    constexpr double stage1Zs = 46391.75257731959; // rp in parallel with 180 kOhm (stage 2 alike)
    table.push_back ({ "UberschallInputFilter", 0, false, 0.0, makeRateOnlyStageFilter<UberschallInputFilter> });
    table.push_back (
        { "UberschallInterstage12Clean", 2, true, stage1Zs, makeParametricStageFilter<UberschallInterstage12Clean> });
    table.push_back (
        { "UberschallInterstage12Lead", 1, true, stage1Zs, makeParametricStageFilter<UberschallInterstage12Lead> });
    table.push_back (
        { "UberschallInterstage23Lead", 0, true, 38461.53846153846, makeFixedStageFilter<UberschallInterstage23Lead> });
    table.push_back (
        { "UberschallInterstage34Lead", 0, true, 67226.00943890928, makeFixedStageFilter<UberschallInterstage34Lead> });
    table.push_back (
        { "UberschallTonestackClean", 4, true, stage1Zs, makeParametricStageFilter<UberschallTonestackClean> });
    table.push_back (
        { "UberschallTonestackLead", 5, true, 1680.3681298795307, makeParametricStageFilter<UberschallTonestackLead> });
    table.push_back ({ "UberschallLinearizedPowerAmpClean", 2, true, 70000.0,
                       makeParametricStageFilter<UberschallLinearizedPowerAmpClean> });
    table.push_back ({ "UberschallLinearizedPowerAmpLead", 2, true, 70000.0,
                       makeParametricStageFilter<UberschallLinearizedPowerAmpLead> });
}

} // namespace probe
