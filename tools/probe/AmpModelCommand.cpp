// probe model Peavey5150II: a mono file through the 5150 II amp head (the application's wrapper) at the file's rate,
// with parameter values set before the render and events applied between blocks, and a JSON dump of the built
// model: records, every filter, factorizer and stage, the power stage and its curve tables.

#include "AmpModelProbe.h"

#include "models/Peavey5150II.h"

namespace probe
{

namespace
{
using namespace ampmodel;
using Model = VantorLib::Peavey5150II;

/** The dump's text: the records, then the members. */
std::string peavey5150IIDump (const Model& m)
{
    JsonObject filters;
    filters.add ("input", filterDump ("Peavey5150IIInputFilter", m.getInputFilter(), 4, 0.0, false))
        .add ("interstage12", factorizedDump ("Peavey5150IIInterstage12Lead", m.getInterstage12(), 8,
                                              static_cast<const VantorLib::Peavey5150IIInterstage12Lead*> (
                                                  m.getInterstage12().getFilter())
                                                  ->getSourceResistance()))
        .add ("interstage23", filterDump ("Peavey5150IIInterstage23Lead", m.getInterstage23(), 3,
                                          m.getInterstage23().getSourceImpedance(), true))
        .add ("interstage34", filterDump ("Peavey5150IIInterstage34Lead", m.getInterstage34(), 4,
                                          m.getInterstage34().getSourceImpedance(), true))
        .add ("interstage45", filterDump ("Peavey5150IIInterstage45Lead", m.getInterstage45(), 2,
                                          m.getInterstage45().getSourceImpedance(), true))
        .add ("interstage56", filterDump ("Peavey5150IIInterstage56Lead", m.getInterstage56(), 2,
                                          m.getInterstage56().getSourceImpedance(), true))
        .add ("fxLoop", filterDump ("Peavey5150IIFXLoop", m.getFXLoop(), 5, m.getFXLoop().getSourceImpedance(), true))
        .add ("tonestack",
              factorizedDump ("Peavey5150IITonestackLead", m.getTonestack(), 6,
                              static_cast<const VantorLib::Peavey5150IITonestackLead*> (m.getTonestack().getFilter())
                                  ->getSourceImpedance()))
        .add ("powerAmp", factorizedDump ("Peavey5150IILinearizedPowerAmpLead", m.getPowerAmp(), 5,
                                          static_cast<const VantorLib::Peavey5150IILinearizedPowerAmpLead*> (
                                              m.getPowerAmp().getFilter())
                                              ->getSourceImpedance()));

    auto& mutableModel = const_cast<Model&> (m); // the stage getters of the Newton stages are not const
    JsonObject stages;
    stages.add ("twin1", triodeDump (m.getTwin (1)))
        .add ("twin2", triodeDump (m.getTwin (2)))
        .add ("twin4", triodeDump (m.getTwin (4)))
        .add ("stage1", newtonDump (mutableModel.getNewtonStage (1)))
        .add ("stage2", newtonDump (mutableModel.getNewtonStage (2)))
        .add ("stage3", triodeDump (m.getStage3()))
        .add ("stage4", newtonDump (mutableModel.getNewtonStage (4)))
        .add ("stage5", triodeDump (m.getStage5()));
    JsonObject stage6;
    stage6.add ("outputImpedance", m.getStage6().getOutputImpedance())
        .add ("plateOutputImpedance", m.getStage6().getPlateOutputImpedance());
    stages.add ("stage6", stage6)
        .add ("stage7", cathodyneDump (m.getStage7()))
        .add ("stage8", triodeDump (m.getStage8()));

    return modelDumpText (m, "", filters, stages);
}
} // namespace

int runAmpModelCommand (const std::vector<std::string>& arguments)
{
    return ampmodel::runAmpModel<Vantor::Peavey5150II> (arguments, "Peavey5150II", peavey5150IIDump);
}

} // namespace probe
