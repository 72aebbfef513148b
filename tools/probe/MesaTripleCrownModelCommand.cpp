// probe model MesaTripleCrown: a mono file through the Triple Crown amp head (the application's wrapper), as the
// 5150 II's command does, with the dump of the built model: records, both channels' filters and factorizers, the
// fixed filters, the stages with the follower, the drive, the power stage and its curve tables.

#include "AmpModelProbe.h"

#include "models/MesaTripleCrown.h"

namespace probe
{

namespace
{
using namespace ampmodel;
using MesaModel = VantorLib::MesaTripleCrown;

JsonObject mesaChannelFilters (const MesaModel& m, int channel)
{
    const auto& is12 =
        static_cast<const VantorLib::MesaTripleCrownInterstage12&> (*m.getInterstage12 (channel).getFilter());
    const auto& tonestack =
        static_cast<const VantorLib::MesaTripleCrownTonestack&> (*m.getTonestack (channel).getFilter());
    const bool isOrange = channel == MesaModel::orange;
    JsonObject result;
    result
        .add ("interstage12",
              factorizedDump (isOrange ? "MesaTripleCrownInterstage12Orange" : "MesaTripleCrownInterstage12Red",
                              m.getInterstage12 (channel), 6, is12.getSourceImpedance()))
        .add ("tonestack", factorizedDump (isOrange ? "MesaTripleCrownTonestackOrange" : "MesaTripleCrownTonestackRed",
                                           m.getTonestack (channel), 4, tonestack.getSourceImpedance()));
    return result.add ("powerAmp",
                       factorizedDump ("MesaTripleCrownLinearizedPowerAmp", m.getPowerAmp (channel), 5, 0.0, false));
}

std::string mesaModelDump (const MesaModel& m)
{
    JsonObject filters;
    filters.add ("orange", mesaChannelFilters (m, MesaModel::orange))
        .add ("red", mesaChannelFilters (m, MesaModel::red))
        .add ("interstage23", filterDump ("MesaTripleCrownInterstage23OrangeRed", m.getInterstage23(), 3,
                                          m.getInterstage23().getSourceImpedance(), true))
        .add ("interstage34", filterDump ("MesaTripleCrownInterstage34OrangeRed", m.getInterstage34(), 4,
                                          m.getInterstage34().getSourceImpedance(), true));

    auto& mutableModel = const_cast<MesaModel&> (m); // the stage getters of the Newton stages are not const
    JsonObject follower;
    follower.add ("outputImpedance", m.getFollower().getOutputImpedance())
        .add ("gainOutputImpedance", m.getFollower().getOutputImpedance1())
        .add ("rate", m.getFollower().getSampleRate());
    JsonObject stages;
    stages.add ("twin1", triodeDump (m.getTwin (1)))
        .add ("twin2", triodeDump (m.getTwin (2)))
        .add ("stage1", newtonDump (mutableModel.getNewtonStage (1)))
        .add ("stage2", newtonDump (mutableModel.getNewtonStage (2)))
        .add ("stage3", triodeDump (m.getStage3()))
        .add ("follower", follower);

    return modelDumpText (m, "\"drive\": " + JsonObject::number (m.getDrive()) + ", ", filters, stages);
}
} // namespace

int runMesaTripleCrownModelCommand (const std::vector<std::string>& arguments)
{
    return ampmodel::runAmpModel<Vantor::MesaTripleCrown> (arguments, "MesaTripleCrown", mesaModelDump);
}

} // namespace probe
