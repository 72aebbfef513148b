// The 5150 II model's stage filters in the stagefilter command's table, with the source impedances the model
// passes them.

#include "StageFilterClasses.h"

#include "VantorLib/models/Peavey5150II/Peavey5150IIFixedFilters.h"
#include "VantorLib/models/Peavey5150II/Peavey5150IIInterstage12Lead.h"
#include "VantorLib/models/Peavey5150II/Peavey5150IILinearizedPowerAmpLead.h"
#include "VantorLib/models/Peavey5150II/Peavey5150IITonestackLead.h"

namespace probe
{

// Appends this model's filters to the caller's table, after whatever it already holds. An entry
// ties a name and the impedance of the driving stage to a factory function for that filter class.
// The number after the name is 0 for the rate-only and fixed factories and above 0 for the
// parametric ones. The input filter alone pairs false with an impedance of 0.0.
void addPeavey5150IIStageFilters (std::vector<StageFilterClass>& table)
{
    using namespace VantorLib;
    // Source impedances (ohms) from the driving stages with rp = 62.5 kOhm and mu = 94.08.
    table.push_back ({ "Peavey5150IIInputFilter", 0, false, 0.0, makeRateOnlyStageFilter<Peavey5150IIInputFilter> });
    table.push_back ({ "Peavey5150IIInterstage12Lead", 1, true, 48165.1376146789,
                       makeParametricStageFilter<Peavey5150IIInterstage12Lead> });
    // rp in parallel with 100 kOhm: 62.5 * 100 / 162.5 = 38.4615 kOhm.
    table.push_back ({ "Peavey5150IIInterstage23Lead", 0, true, 38461.53846153846,
                       makeFixedStageFilter<Peavey5150IIInterstage23Lead> });
    // The value involves mu as well: 62.5 + (94.08 + 1) * 39 = 3770.62 kOhm, in parallel with 100
    // kOhm, gives 97.416 kOhm.
    table.push_back ({ "Peavey5150IIInterstage34Lead", 0, true, 97416.43457637278,
                       makeFixedStageFilter<Peavey5150IIInterstage34Lead> });
    table.push_back ({ "Peavey5150IIInterstage45Lead", 0, true, 48672.566371681416,
                       makeFixedStageFilter<Peavey5150IIInterstage45Lead> });
    table.push_back ({ "Peavey5150IIInterstage56Lead", 0, true, 121561.19070282056,
                       makeFixedStageFilter<Peavey5150IIInterstage56Lead> });
    table.push_back ({ "Peavey5150IIFXLoop", 0, true, 654.128835219043, makeFixedStageFilter<Peavey5150IIFXLoop> });
    table.push_back ({ "Peavey5150IITonestackLead", 5, true, 12975.634568308598,
                       makeParametricStageFilter<Peavey5150IITonestackLead> });
    table.push_back ({ "Peavey5150IILinearizedPowerAmpLead", 2, true, 57591.7742603497,
                       makeParametricStageFilter<Peavey5150IILinearizedPowerAmpLead> });
}

} // namespace probe
