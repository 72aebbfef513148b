// probe model AmpegSVT: a mono file through the SVT bass head (the application's wrapper) at the file's rate, with
// parameter values set before the render and events applied between blocks, and a JSON dump of the built model:
// records (the model's and the wrapper's), the gains, the soft clipper, the input filter, the three factorized
// filters, both power-amp taps, the Ultra Low and block filters, the stages, the power stage with its curve tables,
// and the channel.

#include "AmpModelProbe.h"

#include "models/AmpegSVT.h"

namespace probe
{

namespace
{
using SVT = VantorLib::AmpegSVT;

// Does for filters the model holds directly what factorizedDump does for those behind a
// factorizer. It is a template because the input filter and the power amp are different classes.
template <typename Filter>
std::vector<double> svtKnobs (const Filter& filter)
{
    std::vector<double> knobs;
    for (int k = 0; k < filter.getNumParameters(); ++k)
        knobs.push_back (filter.getParameter (k));
    return knobs;
}

// The arrays "b", "a" and "state" carry no names, so the order written here is what a reader of
// the dump depends on.
JsonObject svtVicanekDump (const VantorLib::VicanekFilter<double>& f)
{
    JsonObject result;
    result.add ("rate", static_cast<double> (f.sampleRate))
        .add ("frequency", static_cast<double> (f.frequency))
        .add ("q", static_cast<double> (f.q))
        .add ("gain", static_cast<double> (f.gain))
        .add ("outputGain", static_cast<double> (f.outputGain))
        .add ("wet", static_cast<double> (f.wet))
        .add ("kind", static_cast<int> (f.kind))
        .add ("b", std::vector<double>{ f.b0, f.b1, f.b2 })
        .add ("a", std::vector<double>{ f.a0, f.a1, f.a2 })
        .add ("state", std::vector<double>{ f.x1, f.x2, f.y1, f.y2 });
    return result;
}

JsonObject svtPowerAmpDump (const VantorLib::AmpegSVTLinearizedPowerAmp& f)
{
    // The 0.0 is only a filler: with hasZs false no "Zs" member is written. Order 2 gives three
    // coefficients in each array.
    JsonObject result = ampmodel::filterDump ("AmpegSVTLinearizedPowerAmp", f, 2, 0.0, false);
    result.add ("tap", static_cast<int> (f.getOutput()))
        .add ("knobs", svtKnobs (f))
        .add ("resistance", f.getResistance());
    return result;
}

// Takes the object by value and returns the extended copy, so it accepts both a named object and
// the temporary that cathodyneDump returns.
template <typename Stage>
JsonObject svtBlockerDump (JsonObject result, const Stage& s)
{
    const auto& blocker = s.getDCBlocker();
    result.add ("dcBlockerCoefficient", blocker.coefficient)
        .add ("blocker", std::vector<double>{ blocker.previousInput, blocker.previousOutput });
    return result;
}

// Takes the wrapper instead of the model because the dump also lists the wrapper's own records.
// This parameter type is what makes runAmpModel pass the wrapper.
std::string svtModelDump (const Vantor::AmpegSVT& wrapper)
{
    const SVT& m = wrapper.getModel();
    // Cast to the concrete class to reach getSourceResistance. The cast is unchecked, so the class
    // named must be the one the model installs in this factorizer; a change there has to be
    // repeated here.
    const auto* interstage =
        static_cast<const VantorLib::AmpegSVTInterstage23Channel1*> (m.getInterstageFilter().getFilter());
    // The same rule holds for the tone stack's class.
    const auto* tonestack =
        static_cast<const VantorLib::AmpegSVTTonestackChannel1*> (m.getTonestackFilter().getFilter());

    // The source resistance comes from the filter itself, so the dump shows the value in use and
    // not a copy of a constant.
    JsonObject input = ampmodel::filterDump ("AmpegSVTInputFilter", m.getInputFilter(), 2,
                                             m.getInputFilter().getSourceResistance(), true);
    input.add ("knobs", svtKnobs (m.getInputFilter()));
    JsonObject filters;
    // The numbers after the filters are their orders and fix how many coefficients are read: 6 for
    // the interstage gives seven per array, 4 for the mid control five and 7 for the tone stack
    // eight. The mid control is dumped without a Zs.
    filters.add ("input", input)
        .add ("interstage", ampmodel::factorizedDump ("AmpegSVTInterstage23Channel1", m.getInterstageFilter(), 6,
                                                      interstage->getSourceResistance()))
        .add ("midControl",
              ampmodel::factorizedDump ("AmpegSVTMidControlChannel1", m.getMidControlFilter(), 4, 0.0, false))
        .add ("tonestack", ampmodel::factorizedDump ("AmpegSVTTonestackChannel1", m.getTonestackFilter(), 7,
                                                     tonestack->getSourceResistance()))
        .add ("powerAmp", svtPowerAmpDump (m.getPowerAmpFilter (0)))
        .add ("powerAmpTap1", svtPowerAmpDump (m.getPowerAmpFilter (1)))
        .add ("ultraLow", svtVicanekDump (m.getUltraLowFilter()))
        .add ("block0", svtVicanekDump (m.getBlockFilter (0)))
        .add ("block1", svtVicanekDump (m.getBlockFilter (1)));

    const auto& follower = m.getCathodeFollowerStage();
    JsonObject followerDump;
    followerDump.add ("outputImpedance", follower.getOutputImpedance())
        .add ("outputScale", follower.getOutputScale())
        .add ("rate", follower.getSampleRate());
    JsonObject stages;
    // The follower and the cathodyne have their blocker added here; triodeDump already writes one
    // for the triode, without the coefficient.
    stages.add ("cathodeFollower", svtBlockerDump (followerDump, follower))
        .add ("triode", ampmodel::triodeDump (m.getTriodeStage()))
        .add ("cathodyne", svtBlockerDump (ampmodel::cathodyneDump (m.getCathodyneStage()), m.getCathodyneStage()));

    const SVT::Gains g = m.getGains();
    JsonObject gains;
    gains.add ("interstageGain", g.interstageGain)
        .add ("interstageGainInverse", g.interstageGainInverse)
        .add ("volume", g.volume)
        .add ("ultraHighGain", g.ultraHighGain)
        .add ("ultraLowGain", g.ultraLowGain)
        .add ("modeGain", g.modeGain);
    // Copied through iterators into a vector of doubles, so the dump follows the number of values
    // the clipper returns.
    const auto clipperValues = m.getSoftClipper().values();
    const std::vector<double> clipper (clipperValues.begin(), clipperValues.end());
    JsonObject extra;
    extra.add ("gains", gains)
        .add ("clipper", clipper)
        .add ("blockModeValue", static_cast<double> (m.getBlockModeValue()));
    // Here both braces of the extra object go: for {"a": 1}, eight characters long, substr (1, 6)
    // leaves "a": 1. The ", " is then added because modelDumpText expects each extra member to end
    // with it.
    return ampmodel::modelDumpText (m,
                                    "\"wrapperRecords\": " + ampmodel::recordsText (wrapper) + ", " +
                                        extra.text().substr (1, extra.text().size() - 2) + ", ",
                                    filters, stages);
}
} // namespace

int runAmpegSVTModelCommand (const std::vector<std::string>& arguments)
{
    // The template argument picks the wrapper to build; the text is only the name printed in the
    // summary.
    return ampmodel::runAmpModel<Vantor::AmpegSVT> (arguments, "AmpegSVT", svtModelDump);
}

} // namespace probe
