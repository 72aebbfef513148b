// probe model BrannochReravuZoduzirir: a mono file through the Purple Nightmare head (the application's wrapper).
// The wrapper is built at 44100 Hz and then set to the file's rate, as the amp simulator does (--direct builds it at
// the file's rate). Parameter values (--set i=v) are applied before the render; --dump writes the model as JSON
// before the render, --dump-after after it; --trace writes one CSV line per sample with the solvers' iterations and
// failures and the lead core's lane hand-over.

#include "AmpModelProbe.h"
#include "Commands.h"
#include "Json.h"
#include "PositionalArguments.h"

#include "models/BrannochReravuZoduzirir.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>

namespace probe
{

namespace
{
using PurpleModel = VantorLib::BrannochReravuZoduzirir;

// Copies the values, so the report doesn't depend on the array once this returns. The pointer
// carries no length, so the caller must pass a count the array really has; a count of 0 gives an
// empty list.
std::vector<double> doubles (const double* array, int count)
{
    return std::vector<double> (array, array + count);
}

// A polynomial of degree order has order + 1 coefficients, so order 2 reads three values from each
// array. The order comes from the caller and is not checked against the filter, so a call with too
// high an order would read past the arrays.
template <typename Filter>
JsonObject analogArrays (const Filter& f, int order)
{
    JsonObject result;
    return result.add ("rate", static_cast<double> (f.getSampleRate()))
        .add ("analogDenominator", doubles (f.getAnalogDenominator(), order + 1))
        .add ("analogNumerator", doubles (f.getAnalogNumerator(), order + 1))
        .add ("digitalDenominator", doubles (f.getDigitalDenominator(), order + 1))
        .add ("digitalNumerator", doubles (f.getDigitalNumerator(), order + 1));
}

// Starts from the coefficient report of the wrapped filter and appends the wrapper's own crossfade
// state. The pending and crossfading flags tell whether a coefficient change was still under way
// when the dump was taken. The wrapper must hold a filter, as the pointer is dereferenced at once.
template <typename Wrapper>
JsonObject wrapperDump (const Wrapper& w, int order)
{
    const auto& f = *w.getFilter();
    std::vector<double> knobs;
    // The position in the knobs list is the parameter index, so the values must be pushed in index
    // order.
    for (int k = 0; k < f.getNumParameters(); ++k)
        knobs.push_back (f.getParameter (k));
    JsonObject result = analogArrays (f, order);
    result.add ("knobs", knobs)
        .add ("crossfadeLength", w.getCrossfadeLength())
        .add ("wrapperRate", static_cast<double> (w.getSampleRate()))
        .add ("memoryPolicy", static_cast<int> (w.getFilterMemoryResetPolicy()))
        .add ("crossfadePolicy", static_cast<int> (w.getCrossfadePolicy()))
        .add ("crossfadePosition", static_cast<double> (w.getCrossfadePosition()))
        .add ("changeThreshold", static_cast<double> (w.getChangeThreshold()))
        .add ("pending", w.hasPendingCoefficients())
        .add ("crossfading", w.isCrossfading());
    return result;
}

// Reports the fields as they stand, so a --dump and a --dump-after of one run can be compared key
// by key to see what the render changed.
JsonObject blockerDump (const VantorLib::DcBlockerState& b)
{
    JsonObject result;
    return result.add ("coefficient", b.coefficient)
        .add ("cornerFrequency", b.cornerFrequency)
        .add ("sampleRate", b.sampleRate)
        .add ("lastInput", b.lastInput)
        .add ("lastOutput", b.lastOutput)
        .add ("idleInput", b.idleInput)
        .add ("idleOutput", b.idleOutput);
}

// Reads the model through const access and builds the JSON in two parts, the parameter records as
// raw text and the rest as a JsonObject, which the return statement joins. It serves both the dump
// before the render and the one after it, so both have the same layout.
std::string purpleDump (const PurpleModel& m)
{
    std::string records = "[";
    for (int i = 0; i < m.getNumParameters(); ++i)
    {
        const auto* r = m.getParameterRecord (i);
        JsonObject record;
        // The index comes from the record itself, not from the loop counter, so a record stored at
        // another position would show up in the dump.
        record.add ("index", static_cast<int> (r->index))
            .add ("value", static_cast<double> (r->value.load()))
            .add ("default", static_cast<double> (r->defaultValue));
        // A record without a name simply lacks the key, so readers of the dump must not rely on
        // it.
        if (r->name != nullptr)
            record.add ("name", r->name);
        // The array is joined by hand: the first record gets no comma and each later one is
        // preceded by one, so two records give [{...},{...}] and a model without parameters gives
        // [].
        records += (i == 0 ? "" : ",") + record.text();
    }
    records += "]";

    const auto& boost = m.getBoost();
    const auto& stage = boost.getClippingStage();
    std::vector<double> boostKnobs;
    for (int k = 0; k < VantorLib::BrannochReravuZoduzirirTS::numParameters; ++k)
        boostKnobs.push_back (boost.getParameterValue (k));
    JsonObject boostDump;
    boostDump.add ("mode", static_cast<int> (boost.getProcessingMode()))
        .add ("rate", static_cast<double> (boost.getSampleRate()))
        .add ("knobs", boostKnobs)
        .add ("R", stage.gainResistance)
        .add ("C1", stage.groundCapacitance)
        .add ("C2", stage.feedbackCapacitance);

    JsonObject input = analogArrays (m.getInputFilter(), 2);
    input.add ("knob", static_cast<double> (m.getInputFilter().getParameter (0)))
        .add ("Rs", m.getInputFilter().getSourceResistance());

    JsonObject reactive[2];
    for (int side = 0; side < 2; ++side)
    {
        const auto& w = side == 0 ? m.getReactiveA() : m.getReactiveB();
        // The cast is not checked at run time, so both reactive wrappers must hold this filter
        // class; putting another filter there means changing this line too.
        const auto* f = static_cast<const VantorLib::BrannochReravuZoduzirirPowerAmpReactive*> (w.getFilter());
        // The reactive filter is of order 10, so eleven coefficients are read from each of its
        // arrays.
        reactive[side] = wrapperDump (w, 10);
        reactive[side].add ("load", doubles (f->speakerLoad.values, VantorLib::SpeakerReactiveLoad::numValues));
    }

    const auto& lead = m.getLeadCore();
    std::vector<double> laneInputs, laneOutputs;
    // Covers all four lanes, whereas the trace writes only inputs 1 to 3 and outputs 0 to 2.
    for (int lane = 0; lane < 4; ++lane)
    {
        laneInputs.push_back (lead.inputs.get (lane));
        laneOutputs.push_back (lead.laneOutput (lane));
    }
    JsonObject solvers;
    // The slot and node arrays are copied whole, sized by the constants of their own core, so the
    // list positions are the slot and node numbers. The failures entry is the sum of the three
    // solvers' counters, so it does not tell which one failed.
    solvers
        .add ("cleanCore1Slots",
              doubles (m.getCleanCore1().components, VantorLib::BrannochReravuZoduzirirCleanCore1::numSlots))
        .add ("cleanCore2Slots",
              doubles (m.getCleanCore2().components, VantorLib::BrannochReravuZoduzirirCleanCore2::numSlots))
        .add ("cleanCore1Outputs",
              doubles (m.getCleanCore1().nodeOutputs, VantorLib::BrannochReravuZoduzirirCleanCore1::numNodes))
        .add ("cleanCore2Outputs",
              doubles (m.getCleanCore2().nodeOutputs, VantorLib::BrannochReravuZoduzirirCleanCore2::numNodes))
        .add ("cleanRates", std::vector<double>{ m.getCleanCore1().sampleRate, m.getCleanCore2().sampleRate })
        .add ("leadGainLegs",
              std::vector<double>{ lead.components[PurpleModel::LeadCore::upperLeadGainLegSlot].get (0),
                                   lead.components[PurpleModel::LeadCore::lowerLeadGainLegSlot].get (0) })
        .add ("leadRate", static_cast<double> (lead.sampleRate))
        .add ("leadLaneInputs", laneInputs)
        .add ("leadLaneOutputs", laneOutputs)
        .add ("failures", static_cast<double> (m.getCleanCore1().diagnostics.failures +
                                               m.getCleanCore2().diagnostics.failures + lead.diagnostics.failures));

    const auto& p = m.getPowerStage();
    // Some keys differ from the members they report: pushBias is pushTrim, pullBias is pullTrim,
    // biasOffset is commonTrim and pullGain is pullDriveFactor.
    JsonObject power;
    power.add ("mainBias", p.bias.load())
        .add ("pushBias", p.pushTrim.load())
        .add ("pullBias", p.pullTrim.load())
        .add ("biasOffset", p.commonTrim.load())
        .add ("type", static_cast<int> (p.selectedType.load()))
        .add ("pullGain", p.pullDriveFactor.load())
        .add ("rate", p.getSampleRate());

    JsonObject blockers;
    blockers.add ("clean", blockerDump (m.getCleanDcBlocker()))
        .add ("crunch", blockerDump (m.getCrunchDcBlocker()))
        .add ("lead", blockerDump (m.getLeadDcBlocker()));

    JsonObject result;
    // The literal orders must follow the filter classes: 4 for the effects loop, then 5, 6 and 4
    // for the clean, crunch and lead tone stacks. The alignment entry tests the model's address:
    // one ending in 0x40 is a multiple of 32 and gives true, one ending in 0x30 gives false.
    result.add ("rate", static_cast<double> (m.getSampleRate()))
        .add ("mode", static_cast<int> (m.getProcessingMode()))
        .add ("channel", m.getChannel())
        .add ("leadMode", m.getLeadMode())
        .add ("circuitMode", static_cast<int> (m.getCircuitMode()))
        .add ("outputGain", m.getOutputGain())
        .add ("preampOutputGain", m.getPreampOutputGain())
        .add ("powerAmpOutputGain", m.getPowerAmpOutputGain())
        .add ("headOutputGain", m.getHeadOutputGain())
        .add ("alignedTo32", reinterpret_cast<std::uintptr_t> (&m) % 32 == 0)
        .add ("boost", boostDump)
        .add ("inputFilter", input)
        .add ("fxLoopFilter", analogArrays (m.getFxLoopFilter(), 4))
        .add ("cleanTonestack", wrapperDump (m.getCleanTonestack(), 5))
        .add ("crunchTonestack", wrapperDump (m.getCrunchTonestack(), 6))
        .add ("leadTonestack", wrapperDump (m.getLeadTonestack(), 4))
        .add ("powerAmpReactiveA", reactive[0])
        .add ("powerAmpReactiveB", reactive[1])
        .add ("solvers", solvers)
        .add ("dcBlockers", blockers)
        .add ("power", power);
    // Dropping the first character removes the object's opening brace, so its members continue the
    // object opened here: [..] and {"rate": 1} become {"records": [..], "rate": 1}. This needs
    // text() to start with the brace and the object to have at least one member, or the comma
    // would dangle.
    return "{\"records\": " + records + ", " + result.text().substr (1);
}

// Binary mode keeps the line end a single newline on every platform. A failed open leaves the
// stream in its failed state and the insertion then does nothing, so the one check afterwards
// reports that case as well.
void writeText (const std::string& path, const std::string& text)
{
    std::ofstream file (path, std::ios::binary);
    file << text << "\n";
    if (!file)
        throw ProbeError ("cannot write " + path);
}
} // namespace

// The arguments are taken in three passes: the loop picks out --set and --direct, splitPositional
// separates the two paths, and Options reads what is left. The return value is that of
// writeRender.
int runBrannochReravuZoduzirirModelCommand (const std::vector<std::string>& arguments)
{
    std::vector<std::pair<int, float>> sets;
    std::vector<std::string> rest;
    bool direct = false;
    // Starts at 1, so the first argument is passed over.
    for (size_t i = 1; i < arguments.size(); ++i)
    {
        if (arguments[i] == "--set")
        {
            // Checked before the increment below, so a trailing --set gives a message instead of a
            // read past the end.
            if (i + 1 >= arguments.size())
                throw ProbeError ("--set needs index=value");
            // The pairs keep their command-line order, so when an index is given twice the later
            // value is set last.
            sets.push_back (ampmodel::assignment (arguments[++i]));
        }
        else if (arguments[i] == "--direct")
            direct = true;
        else
            rest.push_back (arguments[i]);
    }
    std::vector<std::string> optionArguments;
    const auto paths = splitPositional (rest, {}, 2, optionArguments);
    const Options options (optionArguments, { "block", "dump", "dump-after", "trace" }, {});
    const int block = options.integer ("block", 512);
    // A block of 0 would keep the render loop from advancing, and a negative one would step it
    // backwards. The shift binds tighter than the comparison, so the upper limit is 65536 itself.
    if (block < 1 || block > 1 << 16)
        throw ProbeError ("--block must lie in 1 .. 65536");

    const Audio input = readNonEmptyWav (paths[0]);
    const auto rate = static_cast<float> (input.sampleRate);
    Vantor::BrannochReravuZoduzirir wrapper (direct ? rate : 44100.0f);
    // A file at 44100 Hz also goes through this call; only --direct skips it.
    if (!direct)
        wrapper.setSampleRate (rate);
    for (const auto& [index, value] : sets)
        wrapper.setParameterValue (index, value);
    PurpleModel& model = wrapper.getModel();
    if (options.has ("dump"))
        writeText (options.text ("dump"), purpleDump (model));

    // Takes the first channel and widens it to double. The render works in place, so this buffer
    // holds the input before it and the output after it.
    std::vector<double> samples (input.samples[0].begin(), input.samples[0].end());
    // Without --trace the last call takes the remainder: 1000 samples at a block of 512 are
    // processed as 512 and then 488.
    const int total = static_cast<int> (samples.size());
    if (options.has ("trace"))
    {
        // One sample per call (the output does not depend on the partition), each followed by its line.
        std::ofstream trace (options.text ("trace"), std::ios::binary);
        trace << "sample,cleanCore1Iterations,cleanCore2Iterations,leadIterations,failures,laneInput1,laneInput2,"
                 "laneInput3,laneOutput0,laneOutput1,laneOutput2,output\n";
        char line[512];
        for (int n = 0; n < total; ++n)
        {
            // Cleared before each sample, so a solver that does not run for this sample shows 0
            // and not the count left by an earlier one.
            model.cleanCore1Diagnostics().lastIterations = 0;
            model.cleanCore2Diagnostics().lastIterations = 0;
            model.leadCoreDiagnostics().lastIterations = 0;
            wrapper.processMono (samples.data() + n, samples.data() + n, 1);
            const auto& lead = model.getLeadCore();
            // The failure counters are not cleared between samples, so this column is a running
            // total; a step from 3 to 4 marks the sample at which a solve failed.
            const auto failures = model.cleanCore1Diagnostics().failures + model.cleanCore2Diagnostics().failures +
                                  model.leadCoreDiagnostics().failures;
            // Seventeen significant digits let a double be read back exactly. The longest possible
            // line is about 244 characters, well within the buffer, but new columns have to be
            // counted against it. The last value is already the output, because the call above
            // overwrote the sample.
            std::snprintf (line, sizeof line, "%d,%d,%d,%d,%llu,%.17g,%.17g,%.17g,%.17g,%.17g,%.17g,%.17g\n", n,
                           model.cleanCore1Diagnostics().lastIterations, model.cleanCore2Diagnostics().lastIterations,
                           model.leadCoreDiagnostics().lastIterations, static_cast<unsigned long long> (failures),
                           lead.inputs.get (1), lead.inputs.get (2), lead.inputs.get (3), lead.laneOutput (0),
                           lead.laneOutput (1), lead.laneOutput (2), samples[static_cast<size_t> (n)]);
            trace << line;
        }
        // Stream errors persist, so one check after the loop also catches a file that could not be
        // opened.
        if (!trace)
            throw ProbeError ("cannot write " + options.text ("trace"));
    }
    else
        for (int p = 0; p < total; p += block)
            wrapper.processMono (samples.data() + p, samples.data() + p, std::min (block, total - p));

    if (options.has ("dump-after"))
        writeText (options.text ("dump-after"), purpleDump (model));

    return ampmodel::writeRender (paths[1], input.sampleRate, samples, "BrannochReravuZoduzirir");
}

} // namespace probe
