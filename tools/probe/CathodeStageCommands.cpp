// probe cathodyne and probe follower: a cathodyne stage or a cathode-follower pair of the circuit library built from
// a component record, a named device set and a rate: its operating points, small-signal values, sweeps and tables,
// a signal run through it, and its DC blocker after rate changes.

#include "Commands.h"
#include "Json.h"
#include "JsonInput.h"
#include "Signals.h"
#include "StageDescription.h"

#include "VantorLib/stages/CathodeFollowerBypassedCathodeInputStage.h"
#include "VantorLib/stages/CathodeFollowerUnbypassedCathodeInputStage.h"
#include "VantorLib/stages/CathodyneStage.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <type_traits>

namespace probe
{
namespace
{
using namespace VantorLib;

/** "components": exactly count numbers. */
std::vector<double> componentValues (const Vantor::Variant& description, size_t count)
{
    std::vector<double> values = numberList (description, "components");
    // An exact match is required because the callers use the numbers by position; a short list
    // would be read past its end and a long one would hide a shifted entry.
    if (values.size() != count)
        throw ProbeError ("\"components\" needs " + std::to_string (count) + " numbers");
    return values;
}

double rateMember (const Vantor::Variant& description)
{
    const double rate = numberMember (description, "rate");
    // Written as a negated condition so that NaN is refused too, as every comparison with it is
    // false. Zero, negative numbers and infinity also end up in the error.
    if (!(rate > 0.0 && std::isfinite (rate)))
        throw ProbeError ("\"rate\" must be positive");
    return rate;
}

/** "input": an array of volts or a signal description (Signals.h); empty when missing. */
std::vector<double> inputSamples (const Vantor::Variant& description)
{
    // The type of the value selects the source: null gives no samples, an array is taken as it
    // stands, and anything else is read as text and handed to makeSignal.
    const Vantor::Variant& input = member (description, "input");
    if (input.isNull())
        return {};
    if (input.isArray())
        return numberList (description, "input");
    return makeSignal (textMember (description, "input"));
}

/** The input through a fresh stage from make: "output", and with "trace" the status after each sample. */
template <typename Make, typename Trace>
void runInput (const Vantor::Variant& description, Make make, Trace trace, JsonObject& result)
{
    const std::vector<double> input = inputSamples (description);
    // Tested apart from the sample count, so a missing input adds no keys at all, while an empty
    // array still reports an empty output.
    if (member (description, "input").isNull())
        return;
    // Built only for this run, so the signal starts from a newly constructed state and the stage
    // that the caller is reporting on stays untouched.
    auto stage = make();
    const bool wantTrace = flagMember (description, "trace");
    std::vector<double> output;
    std::vector<std::vector<double>> rows;
    for (const double x : input)
    {
        // One sample per call, so that the trace row taken next shows the status belonging to
        // exactly this output.
        output.push_back (stage->process (x));
        if (wantTrace)
            rows.push_back (trace (*stage));
    }
    result.add ("output", output);
    if (wantTrace)
        result.add ("trace", rows);
}

// The row has no keys, so its order is the format: readers find the values by position, in the
// idle entry of the cathodyne report.
std::vector<double> statusValues (const CathodyneStageStatus& s)
{
    return { s.vg, s.vk, s.vb, s.vp, s.ip, s.ig };
}

// The first stage fills positions 0 to 4 and the second 5 to 9, each in the order grid, cathode,
// plate voltage, plate current, grid current. The idle, current and trace entries share this
// layout.
std::vector<double> statusValues (const CoupledStagesStatus& s)
{
    return { s.vg1, s.vk1, s.vp1, s.ip1, s.ig1, s.vg2, s.vk2, s.vp2, s.ip2, s.ig2 };
}

BaseCathodyneStage::OutputNode::Value outputNodeMember (const Vantor::Variant& description)
{
    // A missing entry means the cathode. The names are compared exactly, so a spelling such as
    // "Plate" ends in the error below.
    const std::string node = textMember (description, "outputNode", "cathode");
    if (node == "plate")
        return BaseCathodyneStage::OutputNode::Plate;
    if (node == "cathode")
        return BaseCathodyneStage::OutputNode::Cathode;
    if (node == "junction")
        return BaseCathodyneStage::OutputNode::Junction;
    throw ProbeError ("\"outputNode\" must be plate, cathode or junction");
}

std::string sweepEndName (BaseCathodeFollowerCoupledStage::SweepEnd end)
{
    // There is no default label, which lets compilers warn when an enumerator is added without a
    // name here. The question mark after the switch covers a value outside the list.
    switch (end)
    {
    case BaseCathodeFollowerCoupledStage::SweepEnd::repeatedValue:
        return "repeated";
    case BaseCathodeFollowerCoupledStage::SweepEnd::settledValue:
        return "settled";
    case BaseCathodeFollowerCoupledStage::SweepEnd::range:
        return "range";
    case BaseCathodeFollowerCoupledStage::SweepEnd::stepLimit:
        return "stepLimit";
    }
    return "?";
}

/** A pair of the given class: construction results, tables, a signal run through a fresh one, rate changes. */
template <typename Stage>
void describePair (const TriodeModel& model, const CoupledStagesComponents& components, double rate,
                   const Vantor::Variant& description, JsonObject& result)
{
    // Each call builds another stage from the same record. The captures are references, so the
    // lambda must not outlive this function's arguments; it is used only within this call.
    auto make = [&] { return std::make_unique<Stage> (model, components, rate); };
    const auto stage = make();
    const auto& counts = stage->getSweepCounts();
    // Read straight after construction, before any signal or rate change, so these values describe
    // the stage as built. The six sweepCounts have no keys: downward steps and solves, upward
    // steps and solves, then table points and solves.
    result.add ("idle", statusValues (stage->getIdleStatus()))
        .add ("current", statusValues (stage->getStatus()))
        .add ("gains", std::vector<double>{ stage->getGain1(), stage->getGain2() })
        .add ("inputCapacitances", std::vector<double>{ stage->getInputCapacitance1(), stage->getInputCapacitance2() })
        .add ("outputImpedances", std::vector<double>{ stage->getOutputImpedance1(), stage->getOutputImpedance2() })
        .add ("outputScale", stage->getOutputScale())
        .add ("blocker", blockerValues (stage->getDCBlocker()))
        .add ("sweepEnds",
              "downward " + sweepEndName (counts.downwardEnd) + ", upward " + sweepEndName (counts.upwardEnd))
        .add ("sweepCounts", std::vector<double>{ double (counts.downwardSteps), double (counts.downwardSolves),
                                                  double (counts.upwardSteps), double (counts.upwardSolves),
                                                  double (counts.tablePoints), double (counts.tableSolves) });
    if (flagMember (description, "tables"))
    {
        // The two classes offer different tables, and the compile-time branch means each needs
        // only its own accessor. The bypassed pair adds a plate current over the shared x axis.
        // The unbypassed pair adds a grid current with an axis of its own, and leaves both keys
        // out when it has no such table.
        JsonObject tables;
        tables.add ("x", tableX (stage->getOutputTable())).add ("output", tableY (stage->getOutputTable()));
        if constexpr (std::is_same_v<Stage, CathodeFollowerBypassedCathodeInputStage>)
            tables.add ("plateCurrent", tableY (stage->getPlateCurrentTable()));
        else if (const SplineTable* grid = stage->getGridCurrentTable())
            tables.add ("gridX", tableX (*grid)).add ("gridCurrent", tableY (*grid));
        result.add ("tables", tables);
    }
    runInput (
        description, make, [] (const Stage& s) { return statusValues (s.getStatus()); }, result);
    // Placed last because it works on the described stage itself, when everything reported above
    // has already been read from it.
    describeRateChanges (*stage, description, result);
}

} // namespace

int runCathodyneCommand (const std::vector<std::string>& arguments)
{
    const Vantor::Variant description = parseJsonObject (arguments, "stage");
    const TriodeModel& model = deviceSetMember (description);
    // Thirteen numbers fill the struct in its declaration order through the braces below, so
    // reordering the members there would silently change the meaning of existing descriptions.
    const std::vector<double> c = componentValues (description, 13);
    const CathodyneStageComponents components{ c[0], c[1], c[2], c[3],  c[4],  c[5], c[6],
                                               c[7], c[8], c[9], c[10], c[11], c[12] };
    const double rate = rateMember (description);
    const BaseCathodyneStage::OutputNode::Value node = outputNodeMember (description);
    // Used twice: once for the stage described here and, if there is an input, once more inside
    // runInput.
    auto make = [&] { return std::make_unique<CathodyneStage> (model, components, node, rate); };
    const auto stage = make();

    JsonObject result;
    // The output node is reported as its enumerator's number, although the description names it in
    // words.
    result.add ("deviceSet", textMember (description, "deviceSet"))
        .add ("rate", rate)
        .add ("outputNode", static_cast<int> (stage->getOutputNode()))
        .add ("idle", statusValues (stage->getIdleStatus()))
        .add ("gain", stage->getGain())
        .add ("inputCapacitance", stage->getInputCapacitance())
        .add ("impedances", std::vector<double>{ stage->getPlateOutputImpedance(), stage->getCathodeOutputImpedance(),
                                                 stage->getJunctionOutputImpedance() })
        .add ("outputImpedance", stage->getOutputImpedance())
        .add ("outputScale", stage->getOutputScale())
        .add ("blocker", blockerValues (stage->getDCBlocker()));
    if (flagMember (description, "tables"))
    {
        JsonObject tables;
        tables.add ("x", tableX (stage->getOutputTable())).add ("output", tableY (stage->getOutputTable()));
        // The pointer may be null, in which case the report has no gridX and gridCurrent keys.
        if (const SplineTable* grid = stage->getGridCurrentTable())
            tables.add ("gridX", tableX (*grid)).add ("gridCurrent", tableY (*grid));
        result.add ("tables", tables);
    }
    // The trace function returns an empty row, so asking for a trace here gives one empty list per
    // input sample.
    runInput (
        description, make, [] (const CathodyneStage&) { return std::vector<double>{}; }, result);
    describeRateChanges (*stage, description, result);

    std::printf ("%s\n", result.text().c_str());
    return 0;
}

int runFollowerCommand (const std::vector<std::string>& arguments)
{
    const Vantor::Variant description = parseJsonObject (arguments, "stage");
    const std::string kind = textMember (description, "stage");
    // With other words refused here, the plain else further down can stand for unbypassed.
    if (kind != "bypassed" && kind != "unbypassed")
        throw ProbeError ("\"stage\" must be bypassed or unbypassed");
    const TriodeModel& model = deviceSetMember (description);
    const std::vector<double> c = componentValues (description, 20);
    CoupledStagesComponents components;
    // Ties the 20 numbers asked for above to the struct's size: adding or removing a member stops
    // the build until the count is brought into line. The copy below starts at supplyVoltage1,
    // which therefore has to remain the first member.
    static_assert (sizeof (components) == 20 * sizeof (double));
    std::copy (c.begin(), c.end(), &components.supplyVoltage1);
    const double rate = rateMember (description);

    JsonObject result;
    result.add ("stage", kind).add ("deviceSet", textMember (description, "deviceSet")).add ("rate", rate);
    // The class is a template argument, so the word chosen at run time selects between two
    // compiled versions of describePair; a further kind needs its own branch and a place in the
    // check above.
    if (kind == "bypassed")
        describePair<CathodeFollowerBypassedCathodeInputStage> (model, components, rate, description, result);
    else
        describePair<CathodeFollowerUnbypassedCathodeInputStage> (model, components, rate, description, result);

    std::printf ("%s\n", result.text().c_str());
    return 0;
}

} // namespace probe
