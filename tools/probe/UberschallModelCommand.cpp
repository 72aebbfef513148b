// probe model BognerUberschall: a mono file through the Uberschall amp head (the application's wrapper) at the file's
// rate, with parameter values set before the render and events applied between blocks, and a JSON dump of the built
// model: records, the channel selector, both chains' filters, factorizers and stages with their states, the clean
// knobs waiting for the next block, the power stage and its curve tables.

#include "AmpModelProbe.h"

#include "models/BognerUberschall.h"

namespace probe
{

namespace
{
/** A factorized filter of the model with the value its class reads (Zs, or R2 of the power-amp filters). */
template <typename Filter, typename Factorizer>
JsonObject uberschallFactorized (const char* className, const Factorizer& factorizer, int order, bool r2)
{
    const auto* filter = static_cast<const Filter*> (factorizer.getFilter());
    if constexpr (requires { filter->getR2(); })
        return ampmodel::factorizedDump (className, factorizer, order, r2 ? filter->getR2() : 0.0);
    else
        return ampmodel::factorizedDump (className, factorizer, order, filter->getSourceImpedance());
}

std::string uberschallDump (const VantorLib::Uberschall& m)
{
    using namespace VantorLib;
    using ampmodel::filterDump;
    using ampmodel::triodeDump;

    const auto& clean12 = m.getInterstage12Clean();
    JsonObject interstage12Clean =
        filterDump ("UberschallInterstage12Clean", clean12, 7, clean12.getSourceImpedance(), true);
    interstage12Clean.add ("knobs", std::vector<double>{ clean12.getParameter (0), clean12.getParameter (1) })
        .add ("pendingKnobs", std::vector<double>{ m.getPendingCleanKnob (0), m.getPendingCleanKnob (1) });

    JsonObject filters;
    filters.add ("interstage12Clean", interstage12Clean)
        .add ("interstage12Lead", uberschallFactorized<UberschallInterstage12Lead> ("UberschallInterstage12Lead",
                                                                                    m.getInterstage12Lead(), 6, false))
        .add ("interstage23", filterDump ("UberschallInterstage23Lead", m.getInterstage23(), 4,
                                          m.getInterstage23().getSourceImpedance(), true))
        .add ("interstage34", filterDump ("UberschallInterstage34Lead", m.getInterstage34(), 3,
                                          m.getInterstage34().getSourceImpedance(), true))
        .add ("input", filterDump ("UberschallInputFilter", m.getInputFilter(), 3, 0.0, false))
        .add ("tonestackLead",
              uberschallFactorized<UberschallTonestackLead> ("UberschallTonestackLead", m.getTonestackLead(), 5, false))
        .add ("tonestackClean", uberschallFactorized<UberschallTonestackClean> ("UberschallTonestackClean",
                                                                                m.getTonestackClean(), 6, false))
        .add ("powerAmpClean", uberschallFactorized<UberschallLinearizedPowerAmpClean> (
                                   "UberschallLinearizedPowerAmpClean", m.getPowerAmpClean(), 7, true))
        .add ("powerAmpLead", uberschallFactorized<UberschallLinearizedPowerAmpLead> (
                                  "UberschallLinearizedPowerAmpLead", m.getPowerAmpLead(), 7, true));

    JsonObject stages;
    stages.add ("stage1", triodeDump (m.getTriodeStage (1)))
        .add ("stage2", triodeDump (m.getTriodeStage (2)))
        .add ("stage3", triodeDump (m.getTriodeStage (3)));
    JsonObject stage4 = triodeDump (m.getStage4());
    stage4.add ("bypassedResistance", m.getStage4().getBypassedResistance())
        .add ("unbypassedResistance", m.getStage4().getUnbypassedResistance())
        .add ("cathodeCapacitance", m.getStage4().getCathodeCapacitance());
    stages.add ("stage4", stage4);
    const auto& f = m.getFollower();
    JsonObject follower;
    follower.add ("outputImpedance", f.getOutputImpedance())
        .add ("rate", f.getSampleRate())
        .add ("blocker", std::vector<double>{ f.getDCBlocker().previousInput, f.getDCBlocker().previousOutput });
    const auto& pi = m.getPhaseInverter();
    JsonObject phaseInverter = ampmodel::cathodyneDump (pi);
    phaseInverter.add ("blocker",
                       std::vector<double>{ pi.getDCBlocker().previousInput, pi.getDCBlocker().previousOutput });
    stages.add ("follower", follower).add ("phaseInverter", phaseInverter);

    return ampmodel::modelDumpText (m, "", filters, stages);
}
} // namespace

int runUberschallModelCommand (const std::vector<std::string>& arguments)
{
    return ampmodel::runAmpModel<Vantor::BognerUberschall> (arguments, "BognerUberschall", uberschallDump);
}

} // namespace probe
