// probe triode-stage: a triode stage of the circuit library built from a component record, a named device set and a
// rate: its operating points, load lines, small-signal values and load-line tables, a signal or a WAV file run
// through it, and its DC blocker after rate changes.

#include "Commands.h"
#include "Json.h"
#include "JsonInput.h"
#include "Signals.h"
#include "WavFile.h"

#include "TriodeDeviceSets.h"
#include "VantorLib/stages/FullyBypassedCathodeTriodeStage.h"
#include "VantorLib/stages/HDFullyBypassedCathodeTriodeStage.h"
#include "VantorLib/stages/HalfBypassedCathodeTriodeStage.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <numbers>

namespace probe
{
namespace
{
using namespace VantorLib;

// Order of the printed values: grid, cathode, plate, plate current, grid current. It serves both
// the operating points and the trace rows of the table-driven stages.
std::vector<double> statusValues (const TriodeStageStatus& s)
{
    return { s.vg, s.vk, s.vp, s.ip, s.ig };
}

// Here the plate comes before the cathode, unlike in statusValues, so trace rows of the two kinds
// of stage cannot be read with the same column numbers. The order is that of the four numbers in
// "initial".
std::vector<double> nodeValues (const HDFullyBypassedCathodeTriodeStage::NodeVoltages& v)
{
    return { v.vg, v.vp, v.vk, v.vo };
}

std::vector<double> tableX (const SplineTable& table)
{
    // Copies getCount() samples out of the spline, so the result does not depend on the table's
    // lifetime. tableY does the same for the ordinates, and equal indices in the two belong
    // together.
    const auto& spline = table.interpolator;
    return std::vector<double> (spline.getX(), spline.getX() + spline.getCount());
}

std::vector<double> tableY (const SplineTable& table)
{
    const auto& spline = table.interpolator;
    return std::vector<double> (spline.getY(), spline.getY() + spline.getCount());
}

/** "sine:LEN:HZ:AMPLITUDE" at the stage's rate, another signal description (Signals.h), or an array of numbers. */
std::vector<double> inputSignal (const Vantor::Variant& description, double rate)
{
    const Vantor::Variant& input = member (description, "input");
    if (input.isNull())
        return {};
    if (input.isArray())
        return numberList (description, "input");
    if (!input.isString())
        throw ProbeError ("\"input\" must be a signal description or an array");

    const std::string text = input.stringValue().toStdString();
    // Searching backwards from position 0 can only match at the very start, so this tests for the
    // prefix. Sines are handled here and not in makeSignal because they need the stage's rate.
    if (text.rfind ("sine:", 0) != 0)
        return makeSignal (text);
    std::vector<std::string> parts;
    // Starts at 5 to skip "sine:", so "sine:4:12000:1" gives the parts "4", "12000" and "1". An
    // extra or trailing colon adds a part and fails the count below.
    for (size_t start = 5;;)
    {
        const size_t colon = text.find (':', start);
        parts.push_back (text.substr (start, colon == std::string::npos ? std::string::npos : colon - start));
        if (colon == std::string::npos)
            break;
        start = colon + 1;
    }
    if (parts.size() != 3)
        throw ProbeError ("a sine is \"sine:LEN:HZ:AMPLITUDE\"");
    const int length = parseInteger (parts[0], "the sine length");
    const double hz = parseNumber (parts[1], "the sine frequency");
    const double amplitude = parseNumber (parts[2], "the sine amplitude");
    if (length < 0 || length > 10'000'000)
        throw ProbeError ("sine length " + parts[0] + " is out of range (0 to 10000000)");
    std::vector<double> signal (static_cast<size_t> (length));
    // The phase is computed from the sample index each time, so no error builds up over a long
    // signal. At a rate of 48000, 12000 Hz with amplitude 1 gives 0, 1, 0, -1, apart from
    // rounding.
    for (size_t i = 0; i < signal.size(); ++i)
        signal[i] = amplitude * std::sin (2.0 * std::numbers::pi * hz * static_cast<double> (i) / rate);
    return signal;
}

/** One stage ready to run: its process, what it reports per sample, and what it adds after a run. */
struct Run
{
    // The callables hold the stage through a shared pointer, so it lives as long as the Run or a
    // copy of it. trace reads the state that the last call of process left behind.
    std::function<double (double)> process;
    std::function<std::vector<double>()> trace;
    // Does nothing unless replaced, so runSignal can call it without a check; the hd stage uses it
    // for its solver counts.
    std::function<void (JsonObject&)> finish = [] (JsonObject&) {};
};

/** The input signal and the WAV file, each through a fresh stage from make. */
void runSignal (const Vantor::Variant& description, double rate, const std::function<Run()>& make, JsonObject& result)
{
    // An absent "input" skips this run and leaves "input" and "output" out of the result, while an
    // empty array still adds both as empty lists.
    if (!member (description, "input").isNull())
    {
        const std::vector<double> input = inputSignal (description, rate);
        const bool wantTrace = flagMember (description, "trace");
        Run run = make();
        std::vector<double> output;
        std::vector<std::vector<double>> rows;
        output.reserve (input.size());
        for (const double x : input)
        {
            // The trace row is taken after the sample has been processed, so row i shows the state
            // that belongs to output i.
            output.push_back (run.process (x));
            if (wantTrace)
                rows.push_back (run.trace());
        }
        result.add ("input", input).add ("output", output);
        if (wantTrace)
            result.add ("trace", rows);
        // Called for this run only; the WAV channels below add nothing of their own to the result.
        run.finish (result);
    }

    const std::string wavIn = textMember (description, "wavIn");
    if (wavIn.empty())
        return;
    // Checked before the input is read, so a request without an output path fails before a long
    // file is processed.
    const std::string wavOut = textMember (description, "wavOut");
    if (wavOut.empty())
        throw ProbeError ("\"wavIn\" needs \"wavOut\"");
    Audio audio;
    std::string error;
    if (!readWav (wavIn, audio, error))
        throw ProbeError (error);
    // Full scale is "volts" volts at the input; the output file holds volts.
    const double volts = numberMember (description, "volts", 1.0);
    // Each channel gets a new stage, so no state leaks from one channel into the next. Samples are
    // replaced in place, which keeps the frame and channel counts: with "volts" 2, a sample of 0.5
    // enters the stage as 1.
    for (auto& channel : audio.samples)
    {
        Run run = make();
        for (auto& sample : channel)
            sample = run.process (sample * volts);
    }
    if (!writeWav (wavOut, audio, error))
        throw ProbeError (error);
    result.add ("wavFrames", audio.numFrames()).add ("wavChannels", audio.numChannels());
}

/** What the table-driven stages share: operating points, load lines, small-signal values, tables, blocker. */
void describeTableStage (const BaseBypassedCathodeTriodeStage& stage, const Vantor::Variant& description,
                         JsonObject& result)
{
    // The caller passes a stage that has not run any signal, so "current" and the blocker's
    // previous values show the state after construction, not after the input.
    result.add ("idle", statusValues (stage.getIdleStatus()))
        .add ("current", statusValues (stage.getStatus()))
        .add ("dcCutOff", statusValues (stage.getDCCutOffStatus()))
        .add ("acCutOff", statusValues (stage.getACCutOffStatus()))
        .add ("dcSlope", stage.getDCLoadLineSlope())
        .add ("acSlope", stage.getACLoadLineSlope())
        .add ("dcCutOffVpk", stage.getDCCutOffPlateCathodeVoltage())
        .add ("acCutOffVpk", stage.getACCutOffPlateCathodeVoltage())
        .add ("gain", stage.getGain())
        .add ("inputCapacitance", stage.getInputCapacitance())
        .add ("outputImpedance", stage.getOutputImpedance())
        .add ("outputScale", stage.getOutputScale());
    const DCBlocker& blocker = stage.getDCBlocker();
    result.add ("blocker", std::vector<double>{ blocker.coefficient, blocker.cornerFrequency, blocker.sampleRate,
                                                blocker.previousInput, blocker.previousOutput });
    if (flagMember (description, "tables"))
    {
        // "x" belongs to the plate voltage table and "plateCurrentX" to the plate current table.
        // Pair each ordinate list with its own abscissae, as nothing here checks that the two
        // grids agree.
        JsonObject tables;
        tables.add ("x", tableX (stage.getPlateVoltageTable()))
            .add ("plateVoltage", tableY (stage.getPlateVoltageTable()))
            .add ("plateCurrent", tableY (stage.getPlateCurrentTable()))
            .add ("plateCurrentX", tableX (stage.getPlateCurrentTable()));
        result.add ("tables", tables);
    }
}

/** The blocker's coefficient after each of the rates in "setRates", set one after another on one stage. */
template <typename Stage>
void describeRateChanges (Stage& stage, const Vantor::Variant& description, JsonObject& result)
{
    // The rates are applied to the same stage without rebuilding it, so a row can depend on the
    // rates before it and the order of "setRates" matters. Each row starts with the requested
    // rate, followed by what the stage and its blocker report.
    std::vector<std::vector<double>> rows;
    for (const double rate : numberList (description, "setRates"))
    {
        stage.setSampleRate (rate);
        const DCBlocker& blocker = stage.getDCBlocker();
        rows.push_back ({ rate, stage.getSampleRate(), stage.getSamplePeriod(), blocker.coefficient,
                          blocker.cornerFrequency, blocker.sampleRate });
    }
    result.add ("rateChanges", rows);
}

} // namespace

// Checks the parts of the description that all kinds share, then branches on "stage". In each
// branch one stage is built for reporting, while runSignal builds others for the signals through a
// factory. The JSON is printed once at the end, so a request that throws prints no partial object,
// though a WAV file may already have been written.
int runTriodeStageCommand (const std::vector<std::string>& arguments)
{
    const Vantor::Variant description = parseJsonObject (arguments, "stage");

    const std::string kind = textMember (description, "stage");
    const std::string setName = textMember (description, "deviceSet");
    const TriodeModel* model = tessivar::test::triodes::findDeviceSet (setName);
    if (model == nullptr)
    {
        std::string known;
        for (const auto& set : tessivar::test::triodes::deviceSets)
            known += (known.empty() ? "" : ", ") + std::string (set.name);
        throw ProbeError ("unknown device set '" + setName + "' (known: " + known + ")");
    }
    const std::vector<double> c = numberList (description, "components");
    // The nine numbers are assigned by position, so exactly nine are required even for the hd
    // stage, which uses only the first five.
    if (c.size() != 9)
        throw ProbeError ("\"components\" needs nine numbers");
    const TriodeStageComponents components{ c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], c[8] };
    const double rate = numberMember (description, "rate");
    // Written as a negated condition so that NaN is rejected too: every comparison with NaN is
    // false. The finiteness test catches infinity, which would pass as positive.
    if (!(rate > 0.0 && std::isfinite (rate)))
        throw ProbeError ("\"rate\" must be positive");

    JsonObject result;
    result.add ("stage", kind).add ("deviceSet", setName).add ("rate", rate);

    if (kind == "fully" || kind == "half")
    {
        const double ck = numberMember (description, "cathodeCapacitance");
        // The two resistances are read only for the half-bypassed stage; the fully bypassed one
        // leaves them at 0 and does not use them.
        const double rkb = kind == "half" ? numberMember (description, "bypassedResistance") : 0.0;
        const double rku = kind == "half" ? numberMember (description, "unbypassedResistance") : 0.0;
        // Returns the common base type, which is enough for the descriptions and the rate changes.
        // The run factory below builds the concrete types again and calls process on those.
        auto make = [&]() -> std::shared_ptr<BaseBypassedCathodeTriodeStage>
        {
            if (kind == "half")
                return std::make_shared<HalfBypassedCathodeTriodeStage> (*model, components, rate, ck, rkb, rku);
            return std::make_shared<FullyBypassedCathodeTriodeStage> (*model, components, rate, ck);
        };
        // This stage processes no samples: it is described first and takes the rate changes last,
        // and the signals run through stages of their own.
        auto stage = make();
        describeTableStage (*stage, description, result);
        runSignal (
            description, rate,
            [&]
            {
                Run run;
                if (kind == "half")
                {
                    auto half =
                        std::make_shared<HalfBypassedCathodeTriodeStage> (*model, components, rate, ck, rkb, rku);
                    // Captures the shared pointer by value, since the local variable is gone once
                    // the factory returns. process and trace must share one stage, or the trace
                    // would show a stage that has not run.
                    run.process = [half] (double x) { return half->process (x); };
                    run.trace = [half] { return statusValues (half->getStatus()); };
                }
                else
                {
                    auto fully = std::make_shared<FullyBypassedCathodeTriodeStage> (*model, components, rate, ck);
                    run.process = [fully] (double x) { return fully->process (x); };
                    run.trace = [fully] { return statusValues (fully->getStatus()); };
                }
                return run;
            },
            result);
        // Changes the rate of the reporting stage, so it must stay after describeTableStage, whose
        // values belong to the requested rate.
        describeRateChanges (*stage, description, result);
    }
    else if (kind == "hd")
    {
        const double ck = numberMember (description, "cathodeCapacitance");
        const double cc = numberMember (description, "couplingCapacitance");
        const std::vector<double> initial = numberList (description, "initial");
        // Either no start voltages or all four. With an empty list, start keeps its
        // default-constructed value, and the "initial" result shows what the stage reports as its
        // start.
        if (!initial.empty() && initial.size() != 4)
            throw ProbeError ("\"initial\" needs four node voltages (grid, plate, cathode, output)");
        HDFullyBypassedCathodeTriodeStage::NodeVoltages start;
        if (!initial.empty())
            start = { initial[0], initial[1], initial[2], initial[3] };
        // B+, Rg, Rp, Rk and the load RL (the plate load of the record) from the components.
        auto make = [&]
        {
            return std::make_shared<HDFullyBypassedCathodeTriodeStage> (*model, rate, c[0], c[1], c[2], c[3], c[4], ck,
                                                                        cc, start);
        };
        const auto stage = make();
        result.add ("outputImpedance", stage->getOutputImpedance())
            .add ("outputScale", stage->getOutputScale())
            .add ("initial", nodeValues (stage->getInitialNodeVoltages()));
        runSignal (
            description, rate,
            [&]
            {
                // All three callables share this one stage, so the counts that finish reports come
                // from the samples process has run.
                auto hd = make();
                return Run{ [hd] (double x) { return hd->process (x); },
                            [hd] { return nodeValues (hd->getNodeVoltages()); },
                            [hd] (JsonObject& r)
                            {
                                const NewtonIterationCounter count = hd->takeIterationCount();
                                // Order of the three numbers: solves, iterations, worst. They are
                                // converted to double because the result takes a list of doubles.
                                r.add ("iterations",
                                       std::vector<double>{ double (count.solves), double (count.iterations),
                                                            double (count.worst) });
                            } };
            },
            result);
    }
    else
    {
        throw ProbeError ("\"stage\" must be fully, half or hd");
    }

    std::printf ("%s\n", result.text().c_str());
    return 0;
}

} // namespace probe
