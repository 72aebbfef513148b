// The SVT model's stage filters in the stagefilter command's table, with the source resistances the model passes
// them. The power amp is built at an output tap (--tap 0 or 1) and takes no source resistance.

#include "StageFilterClasses.h"

#include "VantorLib/models/AmpegSVT/NamespacedAmpegSVTIncludeAll.h"

namespace probe
{
namespace
{
using VantorLib::AmpegSVTLinearizedPowerAmp;

template <typename Filter>
using ParametricBase = VantorLib::ParametricIIRFilter<double, Filter::order, Filter::numParameters, VantorLib::TDFII,
                                                      VantorLib::ZTransformMethod::bilinear>;

std::unique_ptr<StageFilterInstance> makeMidControl (float rate, double, const std::vector<float>& knobs)
{
    using Filter = VantorLib::AmpegSVTMidControlChannel1;
    return std::make_unique<ParametricStageFilter<Filter, ParametricBase<Filter>>> (new Filter (rate), knobs);
}

/** A power-amp tap: run in direct form only, as the model runs it. */
class PowerAmpTap final : public StageFilterView<AmpegSVTLinearizedPowerAmp>
{
public:
    PowerAmpTap (std::unique_ptr<AmpegSVTLinearizedPowerAmp> f, const std::vector<float>& knobs)
        : StageFilterView (f.get()), owned (std::move (f))
    {
        for (int k = 0; k < static_cast<int> (knobs.size()); ++k)
            owned->setParameter (k, knobs[static_cast<size_t> (k)], true);
    }

    std::vector<double> factorizerImpulse (int) override
    {
        throw ProbeError ("the power amp runs in direct form only (--via direct)");
    }

    void describe (JsonObject& result) const override
    {
        result.add ("tap", static_cast<int> (owned->getOutput()));
        result.add ("potLeg", owned->getPotLeg()).add ("resistance", owned->getResistance());
    }

private:
    std::unique_ptr<AmpegSVTLinearizedPowerAmp> owned;
};

std::unique_ptr<StageFilterInstance> makePowerAmpAtTap (float rate, int tap, const std::vector<double>&,
                                                        const std::vector<float>& knobs)
{
    if (tap != 0 && tap != 1)
        throw ProbeError ("--tap is 0 or 1");
    const auto output =
        tap == 0 ? AmpegSVTLinearizedPowerAmp::Output::powerStage : AmpegSVTLinearizedPowerAmp::Output::auxiliary;
    return std::make_unique<PowerAmpTap> (std::make_unique<AmpegSVTLinearizedPowerAmp> (output, rate), knobs);
}

std::unique_ptr<StageFilterInstance> makePowerAmp (float rate, double, const std::vector<float>& knobs)
{
    return makePowerAmpAtTap (rate, 0, {}, knobs);
}
} // namespace

void addAmpegSVTStageFilters (std::vector<StageFilterClass>& table)
{
    using namespace VantorLib;
    // The cathode follower: 47 kOhm || (62.5 kOhm + 220 kOhm) / (mu + 1), mu = 94.08.
    constexpr double followerZs = 2794.5218741975814;
    // The triode stage before the tone stack: 47 kOhm || (62.5 kOhm + (mu + 1) 1.5 kOhm).
    constexpr double triodeStageZs = 38238.29922259242;
    table.push_back ({ "AmpegSVTInputFilter", 1, true, 5000.0, makeParametricStageFilter<AmpegSVTInputFilter> });
    table.push_back ({ "AmpegSVTInterstage23Channel1", 3, true, followerZs,
                       makeParametricStageFilter<AmpegSVTInterstage23Channel1> });
    table.push_back ({ "AmpegSVTMidControlChannel1", 2, false, 0.0, makeMidControl });
    table.push_back (
        { "AmpegSVTTonestackChannel1", 2, true, triodeStageZs, makeParametricStageFilter<AmpegSVTTonestackChannel1> });
    StageFilterClass powerAmp{ "AmpegSVTLinearizedPowerAmp", 1, false, 0.0, makePowerAmp };
    powerAmp.makeAtTap = makePowerAmpAtTap;
    table.push_back (powerAmp);
}

} // namespace probe
