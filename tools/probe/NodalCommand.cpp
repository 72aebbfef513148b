// probe nodal: the nodal triode circuits of the BrannochReravuZoduzirir head run over a WAV file as the preamp runs
// them, with their per-sample iteration counts and failures; or the head's device sets evaluated at given voltages.

#include "Commands.h"
#include "Json.h"
#include "NumberFile.h"
#include "PositionalArguments.h"

#include "VantorLib/models/BrannochReravuZoduzirir/BrannochReravuZoduzirirLeadGeminiCore.h"
#include "VantorLib/models/BrannochReravuZoduzirir/BrannochReravuZoduzirirTriodeModels.h"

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
        // Both laws write into these same four scalars, so each result is copied into its row
        // before the next call overwrites it.
        double i, dg, dk, dp;
        hd.gridCurrentModel->calculateGridCurrentAndDerivatives (row[0], row[1], row[2], i, dg, dk, dp);
        hdGrid.push_back ({ i, dg, dk, dp });
        hd.plateCurrentModel->calculatePlateCurrentAndDerivatives (row[0], row[1], row[2], i, dg, dk, dp);
        hdPlate.push_back ({ i, dg, dk, dp });

        const LeadCore::Packed vg (row[0]), vk (row[1]), vp (row[2]);
        LeadCore::Packed pi, pdg, pdk, pdp;
        std::vector<double> grid, plate;
        lead.gridCurrentModel->calculateGridCurrentAndDerivatives (vg, vk, vp, pi, pdg, pdk, pdp);
        // Each lane appends four values, so with four lanes a row holds 16 numbers. The derivative
        // by Vk of lane 2, for example, sits at 2 * 4 + 2 = 10.
        for (int lane = 0; lane < 4; ++lane)
            grid.insert (grid.end(), { pi.get (lane), pdg.get (lane), pdk.get (lane), pdp.get (lane) });
        lead.plateCurrentModel->calculatePlateCurrentAndDerivatives (vg, vk, vp, pi, pdg, pdk, pdp);
        for (int lane = 0; lane < 4; ++lane)
            plate.insert (plate.end(), { pi.get (lane), pdg.get (lane), pdk.get (lane), pdp.get (lane) });
        leadGrid.push_back (grid);
        leadPlate.push_back (plate);
    }

    // One row per lane, set A's lanes before set B's, with the fields in the same order as
    // hdConstants below, so the rows of both lists compare column by column.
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

} // namespace

int runNodalCommand (const std::vector<std::string>& arguments)
{
    std::vector<std::string> optionArguments;
    // The raw arguments are searched because the number of positional paths must be known before
    // the options can be separated and parsed: none with --device-sets, otherwise the input and
    // the output WAV.
    const bool deviceSets = std::find (arguments.begin(), arguments.end(), "--device-sets") != arguments.end();
    const auto paths = splitPositional (arguments, {}, deviceSets ? 0 : 2, optionArguments);
    // "device-sets" is listed as an option with a value, since its text is the path of the voltage
    // rows.
    const Options options (optionArguments, { "circuit", "rate", "legs", "trace", "node", "lane", "device-sets" }, {});
    if (deviceSets)
        return runDeviceSets (options.text ("device-sets"));

    // Read only after the device-set branch has returned, so --circuit is required for a WAV run
    // and not for a table of voltages.
    const std::string circuit = options.text ("circuit");
    if (circuit != "lead")
        throw ProbeError ("--circuit must be lead, not '" + circuit + "'");

    const Audio input = readNonEmptyWav (paths[0]);
    // --rate changes the rate the core is built for, not the audio. A 48000 Hz file with --rate
    // 96000 is fed sample by sample, without resampling, to a core set up for 96000 Hz, and the
    // output file is still marked 48000 Hz.
    const double rate = options.number ("rate", input.sampleRate);
    auto core = std::make_unique<LeadCore> (static_cast<float> (rate),
                                            BrannochReravuZoduzirirTriodeModels::vectorizedTriodeModelDualLeadA(),
                                            BrannochReravuZoduzirirTriodeModels::vectorizedTriodeModelDualLeadB());
    std::vector<double> legs;
    if (options.has ("legs"))
    {
        legs = options.numbers ("legs");
        // The count is checked before legs[1] is read. The legs are set before the first sample,
        // so the whole run uses them; without --legs the core keeps what its construction gave it.
        if (legs.size() != 2)
            throw ProbeError ("--legs takes two conductances: g12,g16");
        core->setLeadGainLegs (legs[0], legs[1]);
    }

    // The lane has to be checked before the node is chosen, because the default node is looked up
    // in outputNode by lane.
    const int lane = options.integer ("lane", 3);
    if (lane < 0 || lane > 3)
        throw ProbeError ("--lane must lie in 0 .. 3");
    const int node = options.integer ("node", static_cast<int> (core->outputNode[lane]));
    if (node < 0 || node >= LeadCore::numNodes)
        throw ProbeError ("--node must lie in 0 .. 9");

    // Only the first channel is run; further channels of the file are ignored. The mean at the end
    // divides by the length of this channel, so it must hold at least one sample.
    const auto& x = input.samples.front();
    Audio output;
    output.sampleRate = input.sampleRate;
    // Adds one channel of x.size() zeros, which the loop fills by index.
    output.samples.emplace_back (x.size());
    std::vector<double> iterations, failed;
    iterations.reserve (x.size());
    failed.reserve (x.size());
    double totalIterations = 0.0;
    int mostIterations = 0;
    for (size_t n = 0; n < x.size(); ++n)
    {
        // The failure counter runs over the whole file, so its value before the sample is kept to
        // tell whether this sample added to it.
        const auto failuresBefore = core->diagnostics.failures;
        core->process (x[n]);
        // The node is read between process and handOverLaneOutputs, so the file holds the value as
        // the solve left it, whatever the hand-over then changes. The hand-over runs once per
        // sample, before the next process call.
        output.samples[0][n] = core->nodeOutputs[node].get (lane);
        core->handOverLaneOutputs();
        iterations.push_back (core->diagnostics.lastIterations);
        // A mark, not a count: a sample during which the counter rose by 2 still gives 1.0, while
        // "failures" in the result reports the full total.
        failed.push_back (core->diagnostics.failures != failuresBefore ? 1.0 : 0.0);
        totalIterations += core->diagnostics.lastIterations;
        mostIterations = std::max (mostIterations, static_cast<int> (core->diagnostics.lastIterations));
    }
    writeWavOrThrow (paths[1], output);

    if (options.has ("trace"))
    {
        // Both lists hold one entry per input sample, so index n in either one belongs to frame n
        // of the output file.
        JsonObject trace;
        trace.add ("iterations", iterations).add ("failed", failed);
        std::ofstream out (options.text ("trace"));
        out << trace.text() << "\n";
        // Tested after the write, which also covers a file that could not be opened: output to
        // such a stream leaves it in the failed state.
        if (!out)
            throw ProbeError ("cannot write " + options.text ("trace"));
    }

    JsonObject result;
    // The rate and the legs are read back from the core rather than echoed from the options, so
    // they show what the run used even when --rate or --legs was absent. For the iterations,
    // counts of 2, 3 and 7 over three frames give a mean of 4 and a maximum of 7.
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
