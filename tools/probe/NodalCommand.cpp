// probe nodal: the nodal triode circuits of the BrannochReravuZoduzirir head run over a WAV file as the preamp runs
// them, with their per-sample iteration counts and failures; or the head's device sets evaluated at given voltages.

#include "Commands.h"
#include "Json.h"
#include "NumberFile.h"
#include "PositionalArguments.h"

#include "VantorLib/models/BrannochReravuZoduzirir/BrannochReravuZoduzirirLeadGeminiCore.h"
#include "VantorLib/models/BrannochReravuZoduzirir/BrannochReravuZoduzirirTriodeModels.h"
#include "VantorLib/models/BrannochReravuZoduzirir/CleanCircuitSolver.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>

namespace probe
{
namespace
{
using namespace VantorLib;
using LeadCore = BrannochReravuZoduzirirLeadGeminiCore<double, InstructionSet::sse2>;

/** Per row (Vg, Vk, Vp): the current and its derivatives by Vg, Vk, Vp from hdModel's two laws and, with the
    same voltages in every lane, from the lead sets' four-lane laws (lanes one after the other); and the constants
    of every set. */
int runDeviceSets (const std::string& path)
{
    namespace Sets = BrannochReravuZoduzirirTriodeModels;
    const auto rows = readNumberRows (path, 3);
    const TriodeModel& hd = Sets::hdModel();
    const auto& lead = Sets::vectorizedTriodeModelDualLeadA();
    std::vector<std::vector<double>> hdGrid, hdPlate, leadGrid, leadPlate;
    for (const auto& row : rows)
    {
        double i, dg, dk, dp;
        hd.gridCurrentModel->calculateGridCurrentAndDerivatives (row[0], row[1], row[2], i, dg, dk, dp);
        hdGrid.push_back ({ i, dg, dk, dp });
        hd.plateCurrentModel->calculatePlateCurrentAndDerivatives (row[0], row[1], row[2], i, dg, dk, dp);
        hdPlate.push_back ({ i, dg, dk, dp });

        const LeadCore::Packed vg (row[0]), vk (row[1]), vp (row[2]);
        LeadCore::Packed pi, pdg, pdk, pdp;
        std::vector<double> grid, plate;
        lead.gridCurrentModel->calculateGridCurrentAndDerivatives (vg, vk, vp, pi, pdg, pdk, pdp);
        for (int lane = 0; lane < 4; ++lane)
            grid.insert (grid.end(), { pi.get (lane), pdg.get (lane), pdk.get (lane), pdp.get (lane) });
        lead.plateCurrentModel->calculatePlateCurrentAndDerivatives (vg, vk, vp, pi, pdg, pdk, pdp);
        for (int lane = 0; lane < 4; ++lane)
            plate.insert (plate.end(), { pi.get (lane), pdg.get (lane), pdk.get (lane), pdp.get (lane) });
        leadGrid.push_back (grid);
        leadPlate.push_back (plate);
    }

    std::vector<std::vector<double>> leadConstants;
    for (const auto* set : { &Sets::vectorizedTriodeModelDualLeadA(), &Sets::vectorizedTriodeModelDualLeadB() })
        for (const auto& c : set->lanes)
            leadConstants.push_back (
                { c.plateResistance, c.gridCathodeCapacitance, c.gridPlateCapacitance, c.plateCathodeCapacitance });

    JsonObject result;
    result.add ("ok", true)
        .add ("hdGrid", hdGrid)
        .add ("hdPlate", hdPlate)
        .add ("leadGrid", leadGrid)
        .add ("leadPlate", leadPlate)
        .add ("hdConstants", std::vector<double>{ hd.plateResistance, hd.gridCathodeCapacitance,
                                                  hd.gridPlateCapacitance, hd.plateCathodeCapacitance })
        .add ("leadConstants", leadConstants);
    std::printf ("%s\n", result.text().c_str());
    return 0;
}

/** One "--slot [clean1:|clean2:]i=v" option: the circuit it names (0 when it names none), the slot and the value. */
struct SlotSetting
{
    int circuit;
    int slot;
    double value;
};

SlotSetting parseSlotSetting (const std::string& text)
{
    SlotSetting setting{ 0, 0, 0.0 };
    std::string rest = text;
    for (const int circuit : { 1, 2 })
    {
        const std::string prefix = "clean" + std::to_string (circuit) + ":";
        if (rest.rfind (prefix, 0) == 0)
        {
            setting.circuit = circuit;
            rest = rest.substr (prefix.size());
        }
    }
    const auto equals = rest.find ('=');
    if (equals == std::string::npos)
        throw ProbeError ("--slot takes [clean1:|clean2:]i=v, not '" + text + "'");
    setting.slot = parseInteger (rest.substr (0, equals), "--slot index");
    setting.value = parseNumber (rest.substr (equals + 1), "--slot value");
    return setting;
}

/** The clean circuits over x: clean1 or clean2 alone, or clean1 feeding clean2 in the same sample. */
int runClean (const std::string& circuit, const std::vector<SlotSetting>& slots, const Options& options,
              const std::vector<std::string>& paths)
{
    using Core1 = BrannochReravuZoduzirirCleanCore1;
    using Core2 = BrannochReravuZoduzirirCleanCore2;
    const bool useFirst = circuit != "clean2";
    const bool useSecond = circuit != "clean1";
    const Audio input = readNonEmptyWav (paths[0]);
    const double rate = options.number ("rate", input.sampleRate);
    const auto& hd = BrannochReravuZoduzirirTriodeModels::hdModel();
    auto first = std::make_unique<Core1> (static_cast<float> (rate), hd, hd);
    auto second = std::make_unique<Core2> (static_cast<float> (rate), hd, hd);

    for (const auto& s : slots)
    {
        const int target = s.circuit != 0 ? s.circuit : circuit == "clean1" ? 1 : circuit == "clean2" ? 2 : 0;
        if (target == 0)
            throw ProbeError ("--circuit clean needs --slot clean1:i=v or clean2:i=v");
        if ((target == 1 && !useFirst) || (target == 2 && !useSecond))
            throw ProbeError ("--slot names a circuit that does not run");
        const int count = target == 1 ? Core1::numSlots : Core2::numSlots;
        if (s.slot < 0 || s.slot >= count)
            throw ProbeError ("--slot index must lie in 0 .. " + std::to_string (count - 1));
        (target == 1 ? first->components[s.slot] : second->components[s.slot]) = s.value;
    }

    const int nodes = useSecond ? Core2::numNodes : Core1::numNodes;
    const int node = options.integer ("node", static_cast<int> (useSecond ? second->outputNode : first->outputNode));
    if (node < 0 || node >= nodes)
        throw ProbeError ("--node must lie in 0 .. " + std::to_string (nodes - 1));

    const auto& x = input.samples.front();
    Audio output;
    output.sampleRate = input.sampleRate;
    output.samples.emplace_back (x.size());
    std::vector<double> iterations1, iterations2, failed, firstOutput, values;
    double total1 = 0.0, total2 = 0.0;
    int most1 = 0, most2 = 0;
    for (size_t n = 0; n < x.size(); ++n)
    {
        const auto failuresBefore = first->diagnostics.failures + second->diagnostics.failures;
        double drive = x[n];
        if (useFirst)
        {
            drive = first->process (drive);
            firstOutput.push_back (drive);
            iterations1.push_back (first->diagnostics.lastIterations);
            total1 += first->diagnostics.lastIterations;
            most1 = std::max (most1, static_cast<int> (first->diagnostics.lastIterations));
        }
        if (useSecond)
        {
            second->process (drive);
            iterations2.push_back (second->diagnostics.lastIterations);
            total2 += second->diagnostics.lastIterations;
            most2 = std::max (most2, static_cast<int> (second->diagnostics.lastIterations));
        }
        const double y = useSecond ? second->nodeOutputs[node] : first->nodeOutputs[node];
        values.push_back (y);
        output.samples[0][n] = y;
        failed.push_back (first->diagnostics.failures + second->diagnostics.failures != failuresBefore ? 1.0 : 0.0);
    }
    writeWavOrThrow (paths[1], output);

    if (options.has ("trace"))
    {
        JsonObject trace;
        trace.add ("iterations1", iterations1)
            .add ("iterations2", iterations2)
            .add ("failed", failed)
            .add ("output1", firstOutput)
            .add ("output", values);
        std::ofstream out (options.text ("trace"));
        out << trace.text() << "\n";
        if (!out)
            throw ProbeError ("cannot write " + options.text ("trace"));
    }

    const double frames = static_cast<double> (x.size());
    JsonObject result;
    result.add ("ok", true)
        .add ("circuit", circuit)
        .add ("rate", rate)
        .add ("frames", input.numFrames())
        .add ("node", node)
        .add ("components1", std::vector<double> (std::begin (first->components), std::end (first->components)))
        .add ("components2", std::vector<double> (std::begin (second->components), std::end (second->components)))
        .add ("failures1", static_cast<double> (first->diagnostics.failures))
        .add ("failures2", static_cast<double> (second->diagnostics.failures))
        .add ("failures", static_cast<double> (first->diagnostics.failures + second->diagnostics.failures))
        .add ("meanIterations1", useFirst ? total1 / frames : 0.0)
        .add ("meanIterations2", useSecond ? total2 / frames : 0.0)
        .add ("maxIterations1", most1)
        .add ("maxIterations2", most2);
    std::printf ("%s\n", result.text().c_str());
    return 0;
}

} // namespace

int runNodalCommand (const std::vector<std::string>& arguments)
{
    // "--slot" may repeat: its values are taken out before the other options are parsed.
    std::vector<SlotSetting> slots;
    std::vector<std::string> rest;
    for (size_t i = 0; i < arguments.size(); ++i)
    {
        if (arguments[i] != "--slot")
        {
            rest.push_back (arguments[i]);
            continue;
        }
        if (i + 1 == arguments.size())
            throw ProbeError ("--slot needs a value");
        slots.push_back (parseSlotSetting (arguments[++i]));
    }

    std::vector<std::string> optionArguments;
    const bool deviceSets = std::find (arguments.begin(), arguments.end(), "--device-sets") != arguments.end();
    const auto paths = splitPositional (rest, {}, deviceSets ? 0 : 2, optionArguments);
    const Options options (optionArguments, { "circuit", "rate", "legs", "trace", "node", "lane", "device-sets" }, {});
    if (deviceSets)
        return runDeviceSets (options.text ("device-sets"));

    const std::string circuit = options.text ("circuit");
    if (circuit == "clean1" || circuit == "clean2" || circuit == "clean")
    {
        if (options.has ("legs") || options.has ("lane"))
            throw ProbeError ("--legs and --lane belong to --circuit lead");
        return runClean (circuit, slots, options, paths);
    }
    if (circuit != "lead")
        throw ProbeError ("--circuit must be lead, clean1, clean2 or clean, not '" + circuit + "'");
    if (!slots.empty())
        throw ProbeError ("--slot belongs to the clean circuits");

    const Audio input = readNonEmptyWav (paths[0]);
    const double rate = options.number ("rate", input.sampleRate);
    auto core = std::make_unique<LeadCore> (static_cast<float> (rate),
                                            BrannochReravuZoduzirirTriodeModels::vectorizedTriodeModelDualLeadA(),
                                            BrannochReravuZoduzirirTriodeModels::vectorizedTriodeModelDualLeadB());
    std::vector<double> legs;
    if (options.has ("legs"))
    {
        legs = options.numbers ("legs");
        if (legs.size() != 2)
            throw ProbeError ("--legs takes two conductances: g12,g16");
        core->setLeadGainLegs (legs[0], legs[1]);
    }

    const int lane = options.integer ("lane", 3);
    if (lane < 0 || lane > 3)
        throw ProbeError ("--lane must lie in 0 .. 3");
    const int node = options.integer ("node", static_cast<int> (core->outputNode[lane]));
    if (node < 0 || node >= LeadCore::numNodes)
        throw ProbeError ("--node must lie in 0 .. 9");

    const auto& x = input.samples.front();
    Audio output;
    output.sampleRate = input.sampleRate;
    output.samples.emplace_back (x.size());
    std::vector<double> iterations, failed;
    iterations.reserve (x.size());
    failed.reserve (x.size());
    double totalIterations = 0.0;
    int mostIterations = 0;
    for (size_t n = 0; n < x.size(); ++n)
    {
        const auto failuresBefore = core->diagnostics.failures;
        core->process (x[n]);
        output.samples[0][n] = core->nodeOutputs[node].get (lane);
        core->handOverLaneOutputs();
        iterations.push_back (core->diagnostics.lastIterations);
        failed.push_back (core->diagnostics.failures != failuresBefore ? 1.0 : 0.0);
        totalIterations += core->diagnostics.lastIterations;
        mostIterations = std::max (mostIterations, static_cast<int> (core->diagnostics.lastIterations));
    }
    writeWavOrThrow (paths[1], output);

    if (options.has ("trace"))
    {
        JsonObject trace;
        trace.add ("iterations", iterations).add ("failed", failed);
        std::ofstream out (options.text ("trace"));
        out << trace.text() << "\n";
        if (!out)
            throw ProbeError ("cannot write " + options.text ("trace"));
    }

    JsonObject result;
    result.add ("ok", true)
        .add ("circuit", circuit)
        .add ("rate", static_cast<double> (core->sampleRate))
        .add ("frames", input.numFrames())
        .add ("node", node)
        .add ("lane", lane)
        .add ("legs", std::vector<double>{ core->components[LeadCore::upperLeadGainLegSlot].get (0),
                                           core->components[LeadCore::lowerLeadGainLegSlot].get (0) })
        .add ("failures", static_cast<double> (core->diagnostics.failures))
        .add ("meanIterations", totalIterations / static_cast<double> (x.size()))
        .add ("maxIterations", mostIterations);
    std::printf ("%s\n", result.text().c_str());
    return 0;
}

} // namespace probe
