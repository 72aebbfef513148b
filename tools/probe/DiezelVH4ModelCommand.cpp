// probe model DiezelVH4: a mono file through the VH4 amp head (the application's wrapper) at the file's rate, with
// parameter values set before the render and events applied between blocks, and a JSON dump of the built model:
// records, the fixed filters, the three glides, the factorizers, the full-Newton stages, the follower pairs, the
// power stage and its curve tables, and the channel.

#include "AmpModelProbe.h"

#include "models/DiezelVH4.h"

namespace probe
{

namespace
{
using VH4 = VantorLib::DiezelVH4;

template <typename Glide>
JsonObject vh4GlideDump (const char* className, const Glide& glide, int order, float pendingTarget)
{
    const auto& filter = *glide.getFilter();
    JsonObject result = ampmodel::filterDump (className, filter, order, filter.getSourceResistance(), true);
    JsonObject g;
    g.add ("target", static_cast<double> (glide.getTargetValue (0)))
        .add ("pendingTarget", static_cast<double> (pendingTarget))
        .add ("active", glide.isSmoothing())
        .add ("stepInterval", glide.getInterval())
        .add ("stepCounter", static_cast<double> (glide.getCounter()));
    result.add ("knob", static_cast<double> (filter.getParameter (0))).add ("glide", g);
    return result;
}

template <typename Pair>
JsonObject vh4FollowerDump (const Pair& pair)
{
    JsonObject result;
    result.add ("outputImpedance", pair.getOutputImpedance())
        .add ("outputScale", pair.getOutputScale())
        .add ("rate", pair.getSampleRate())
        .add ("dcBlockerCoefficient", pair.getDCBlocker().coefficient);
    return result;
}

/** The bypassed pair linearised at its idle point: its tables' slopes at the idle grid-cathode voltage (0 V in,
    the cathode at its idle voltage), by central differences of 1 mV. */
JsonObject vh4BypassedPairDump (const VantorLib::CathodeFollowerBypassedCathodeInputStage& pair)
{
    const double x = -pair.getIdleStatus().vk1, h = 1e-3;
    const auto slope = [&] (const VantorLib::SplineTable& table)
    { return (table.lookup (x + h) - table.lookup (x - h)) / (2.0 * h); };
    JsonObject result = vh4FollowerDump (pair);
    result.add ("idleCathode", pair.getIdleStatus().vk1)
        .add ("outputSlope", slope (pair.getOutputTable()))
        .add ("plateCurrentSlope", slope (pair.getPlateCurrentTable()))
        .add ("cathodeCapacitance", pair.getCathodeCapacitance());
    return result;
}

std::string vh4ModelDump (const Vantor::DiezelVH4& wrapper)
{
    const VH4& m = wrapper.getModel();
    const auto* tonestack2 = static_cast<const VantorLib::DiezelVH4Tonestack*> (m.getTonestackChannel2().getFilter());
    const auto* tonestack3 = static_cast<const VantorLib::DiezelVH4Tonestack*> (m.getTonestackChannel3().getFilter());
    const auto* powerAmp =
        static_cast<const VantorLib::DiezelVH4LinearizedPowerAmp*> (m.getPowerAmpFilter().getFilter());
    JsonObject filters;
    filters
        .add ("input", ampmodel::filterDump ("DiezelVH4InputFilter", m.getInputFilter(), 3,
                                             m.getInputFilter().getSourceResistance(), true))
        .add ("interstage12Channel2", vh4GlideDump ("DiezelVH4Interstage12Channel2", m.getInterstage12Channel2(), 4,
                                                    m.getPendingGlideTarget (0)))
        .add ("interstage23Channel2", vh4GlideDump ("DiezelVH4Interstage23Channel2", m.getInterstage23Channel2(), 4,
                                                    m.getPendingGlideTarget (1)))
        .add ("interstage12Channel3", vh4GlideDump ("DiezelVH4Interstage12Channel3", m.getInterstage12Channel3(), 3,
                                                    m.getPendingGlideTarget (2)))
        .add ("interstage23Channel3",
              ampmodel::filterDump ("DiezelVH4Interstage23Channel3", m.getInterstage23Channel3(), 3,
                                    m.getInterstage23Channel3().getSourceResistance(), true))
        .add ("tonestackChannel2", ampmodel::factorizedDump ("DiezelVH4TonestackChannel2", m.getTonestackChannel2(), 6,
                                                             tonestack2->getSourceResistance()))
        .add ("tonestackChannel3", ampmodel::factorizedDump ("DiezelVH4TonestackChannel3", m.getTonestackChannel3(), 6,
                                                             tonestack3->getSourceResistance()))
        .add ("powerAmp", ampmodel::factorizedDump ("DiezelVH4LinearizedPowerAmp", m.getPowerAmpFilter(), 6,
                                                    powerAmp->getSourceResistance()));

    JsonObject stages;
    stages.add ("triodeStage1", ampmodel::newtonDump (m.getNewtonStage (0)))
        .add ("triodeStage2Channel2", ampmodel::newtonDump (m.getNewtonStage (1)))
        .add ("triodeStage2Channel3", ampmodel::newtonDump (m.getNewtonStage (2)))
        .add ("cathodeFollowerBypassed", vh4BypassedPairDump (m.getCathodeFollowerBypassed()))
        .add ("cathodeFollowerUnbypassed", vh4FollowerDump (m.getCathodeFollowerUnbypassed()));

    return ampmodel::modelDumpText (m, "\"wrapperRecords\": " + ampmodel::recordsText (wrapper) + ", ", filters,
                                    stages);
}
} // namespace

int runDiezelVH4ModelCommand (const std::vector<std::string>& arguments)
{
    return ampmodel::runAmpModel<Vantor::DiezelVH4> (arguments, "DiezelVH4", vh4ModelDump);
}

} // namespace probe
