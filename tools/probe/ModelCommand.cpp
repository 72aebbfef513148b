// probe model: a circuit model through the application's wrapper. "probe model eq" dumps the closing equaliser's
// sections and bands at given knob values and renders a WAV file through it; "probe model fuzz" is in
// FuzzModelCommand.cpp.

#include "Commands.h"
#include "Json.h"
#include "PositionalArguments.h"

#include "models/FocusriteIsa110.h"

#include <algorithm>
#include <cstdio>
#include <memory>

namespace probe
{

namespace
{
using Model = VantorLib::FocusriteIsa110Simplified;

std::vector<double> values (const double* array, int count)
{
    return std::vector<double> (array, array + count);
}

/** The sections of a wrapper's running cascade (the gain section alone when it has none). */
template <typename Stage>
std::vector<std::vector<double>> cascade (const Stage& stage, std::vector<int>& orders)
{
    std::vector<std::vector<double>> rows;
    // With no active section the count is raised to 1, so index 0 is still read and the list has
    // at least one row.
    const int count = std::max (stage.getActiveCount(), 1);
    for (int k = 0; k < count; ++k)
    {
        const auto* section = stage.getActiveSection (k);
        const int n = section->order;
        // A section of order n has n + 1 coefficients on each side, so order 2 gives a row of 6
        // numbers: 3 of the numerator, then 3 of the denominator.
        std::vector<double> row = values (section->digitalNumerator, n + 1);
        const std::vector<double> den = values (section->digitalDenominator, n + 1);
        row.insert (row.end(), den.begin(), den.end());
        rows.push_back (row);
        // Kept in step with the rows; the orders tell a reader of the report where each row's
        // denominator begins.
        orders.push_back (n);
    }
    return rows;
}

/** One circuit filter: its knobs, switch position, pot legs, both coefficient sets and the running cascade (each
    row the digital numerator then denominator of one section, of the order listed). */
template <typename Stage>
JsonObject section (const Stage& stage, int order, bool shelf)
{
    const auto* filter = stage.getFilter();
    JsonObject result;
    // Parameter 0 selects the switch position. Only the shelves have a parameter 1, from which the
    // wiper and the pot legs are derived below, so the others must not ask for it.
    std::vector<double> knobs{ filter->getParameter (0) };
    if (shelf)
        knobs.push_back (filter->getParameter (1));
    result.add ("knobs", knobs)
        .add ("position", VantorLib::FocusriteIsa110Controls::position (filter->getParameter (0)));
    if (shelf)
    {
        const float t = VantorLib::FocusriteIsa110Controls::wiper (filter->getParameter (1));
        const auto legs = VantorLib::FocusriteIsa110Controls::legs (t);
        result.add ("wiper", static_cast<double> (t)).add ("R1", legs.r1).add ("R2", legs.r2);
    }
    std::vector<int> orders;
    const auto rows = cascade (stage, orders);
    // The orders are collected as integers and widened here to the list type the other number
    // lists of the report use.
    std::vector<double> sectionOrders (orders.begin(), orders.end());
    // The order is supplied by the caller and fixes how many coefficients are read from each
    // array, so it has to be the order of this stage's filter; too large a value would read past
    // the end.
    result.add ("analogNumerator", values (filter->getAnalogNumerator(), order + 1))
        .add ("analogDenominator", values (filter->getAnalogDenominator(), order + 1))
        .add ("digitalNumerator", values (filter->getDigitalNumerator(), order + 1))
        .add ("digitalDenominator", values (filter->getDigitalDenominator(), order + 1))
        .add ("sectionOrders", sectionOrders)
        .add ("sections", rows);
    return result;
}

JsonObject band (const VantorLib::VicanekFilter<double>& filter)
{
    JsonObject result;
    result.add ("frequency", static_cast<double> (filter.frequency))
        .add ("gain", static_cast<double> (filter.gain))
        .add ("q", static_cast<double> (filter.q))
        .add ("numerator", std::vector<double>{ filter.b0, filter.b1, filter.b2 })
        .add ("denominator", std::vector<double>{ 1.0, filter.a1, filter.a2 });
    // The filter keeps only two denominator coefficients, so the leading 1.0 is written out to
    // give both lists three entries.
    return result;
}

// Measures one equaliser and, when two paths are given, renders a file through others set up the
// same way. The order matters: configure, settle, clear the memories, take the impulse response,
// and only then read the sections and bands for the report.
int runEqualiser (const std::vector<std::string>& arguments)
{
    std::vector<std::string> optionArguments;
    size_t pathCount = 0;
    // Counts the paths before the real parsing, taking each word that starts with "--" to be
    // followed by a value. "--rate 48000 in.wav out.wav" counts 2. With none the command only
    // reports; otherwise an input and an output path are asked for.
    for (size_t i = 0; i < arguments.size(); ++i)
        if (arguments[i].rfind ("--", 0) == 0)
            ++i;
        else
            ++pathCount;
    const auto paths = splitPositional (arguments, {}, pathCount == 0 ? 0 : 2, optionArguments);
    const Options options (optionArguments, { "knobs", "rate", "impulse", "block" }, {});

    const double rate = options.number ("rate", 44100.0);
    // Written as a negated range so that NaN, for which each comparison is false, is refused as
    // well.
    if (!(rate >= 1000.0 && rate <= 768000.0))
        throw ProbeError ("--rate must lie in 1000 .. 768000");
    std::vector<double> knobs;
    if (options.has ("knobs"))
    {
        knobs = options.numbers ("knobs");
        if (knobs.size() != Model::numParameters)
            throw ProbeError ("--knobs takes 13 values, parameters 0 (Status) .. 12 (HMF Q)");
    }
    const int impulseLength = options.integer ("impulse", 0);
    const int block = options.integer ("block", 512);
    if (impulseLength < 0 || impulseLength > 1 << 20 || block < 1 || block > 1 << 16)
        throw ProbeError ("--impulse must lie in 0 .. 1048576 and --block in 1 .. 65536");

    auto equaliser = std::make_unique<Vantor::FocusriteIsa110> (static_cast<float> (rate));
    // Shared by the measured equaliser and those that render the file, so both run with the same
    // block size and knobs. Without --knobs the loop has nothing to do and the wrapper's own
    // initial values stay.
    const auto configure = [&knobs, block] (Vantor::FocusriteIsa110& e)
    {
        e.setBlockSize (block);
        for (size_t i = 0; i < knobs.size(); ++i)
            e.setParameterValue (static_cast<int> (i), static_cast<float> (knobs[i]));
    };
    configure (*equaliser);

    // Settle: take the publications up and let every crossfade run out (on silence), then clear the memories.
    Model& model = equaliser->getModel();
    std::vector<double> zeros (static_cast<size_t> (block), 0.0), scratch (zeros.size());
    // Four times 10 ms, rounded up to whole samples, plus four blocks. At 44100 Hz with blocks of
    // 512 this is 4 * 441 + 2048 = 3812 samples, which the loop covers in 8 full blocks.
    const int settleSamples = 4 * static_cast<int> (std::ceil (rate * 0.01)) + 4 * block;
    for (int done = 0; done < settleSamples; done += block)
        model.processMono (zeros.data(), scratch.data(), block);
    model.resetMemory();

    std::vector<double> impulse (static_cast<size_t> (impulseLength), 0.0), response (impulse.size());
    if (impulseLength > 0)
    {
        impulse[0] = 1.0;
        for (int done = 0; done < impulseLength; done += block)
        {
            // The last block may be shorter: 1000 samples in blocks of 512 are run as 512 and 488.
            const int count = std::min (block, impulseLength - done);
            model.processMono (impulse.data() + done, response.data() + done, count);
        }
    }

    JsonObject sections;
    // The numbers passed are the filter orders that section() uses as coefficient counts; the flag
    // marks the two shelves with their second knob.
    sections.add ("hiPass", section (model.getHiPassStage(), 4, false))
        .add ("loPass", section (model.getLoPassStage(), 3, false))
        .add ("hiShelv", section (model.getHiShelvStage(), 3, true))
        .add ("loShelv", section (model.getLoShelvStage(), 5, true));
    JsonObject bands;
    bands.add ("hmf", band (model.getHmfBand())).add ("lmf", band (model.getLmfBand()));
    std::vector<double> applied;
    // Read back from the wrapper, so the report shows the values in effect, including those that
    // were never set on the command line.
    for (int i = 0; i < Model::numParameters; ++i)
        applied.push_back (equaliser->getParameterValue (i));

    JsonObject result;
    result.add ("rate", static_cast<double> (model.getSampleRate()))
        .add ("knobs", applied)
        .add ("processing", model.getProcessingMode() == 10)
        .add ("sections", sections)
        .add ("bands", bands);
    if (impulseLength > 0)
        result.add ("impulseResponse", response);

    if (!paths.empty())
    {
        const Audio input = readNonEmptyWav (paths[0]);
        Audio output;
        output.sampleRate = input.sampleRate;
        for (const auto& channel : input.samples)
        {
            // Each channel gets an equaliser of its own, so no filter memory carries over from one
            // channel to the next. It runs at the file's sample rate, whereas --rate applies only
            // to the measured instance above.
            Vantor::FocusriteIsa110 channelEqualiser (static_cast<float> (input.sampleRate));
            configure (channelEqualiser);
            std::vector<float> samples (channel.begin(), channel.end());
            for (size_t done = 0; done < samples.size(); done += static_cast<size_t> (block))
            {
                const int count =
                    static_cast<int> (std::min<size_t> (static_cast<size_t> (block), samples.size() - done));
                // Processed in place: input and output are the same buffer.
                channelEqualiser.processMono (samples.data() + done, samples.data() + done, count);
            }
            output.samples.emplace_back (samples.begin(), samples.end());
        }
        // Written before the report is printed, so a failed write throws and leaves no report
        // behind.
        writeWavOrThrow (paths[1], output);
        result.add ("frames", input.numFrames()).add ("channels", input.numChannels());
    }
    std::printf ("%s\n", result.text().c_str());
    return 0;
}
} // namespace

// Picks the command by the model's name. The equaliser gets the arguments after its name, while
// the other commands get the whole list with the name still in front.
int runModelCommand (const std::vector<std::string>& arguments)
{
    if (arguments.empty())
        throw ProbeError ("probe model NAME ...: name the model (eq, fuzz, Peavey5150II, BognerUberschall, DiezelVH4, "
                          "MesaTripleCrown, AmpegSVT)");
    const std::vector<std::string> rest (arguments.begin() + 1, arguments.end());
    if (arguments[0] == "eq")
        return runEqualiser (rest);
    if (arguments[0] == "fuzz")
        return runFuzzModelCommand (arguments);
    if (arguments[0] == "Peavey5150II")
        return runAmpModelCommand (arguments);
    if (arguments[0] == "BognerUberschall")
        return runUberschallModelCommand (arguments);
    if (arguments[0] == "BrannochReravuZoduzirir")
        return runBrannochReravuZoduzirirModelCommand (arguments);
    if (arguments[0] == "DiezelVH4")
        return runDiezelVH4ModelCommand (arguments);
    if (arguments[0] == "MesaTripleCrown")
        return runMesaTripleCrownModelCommand (arguments);
    if (arguments[0] == "AmpegSVT")
        return runAmpegSVTModelCommand (arguments);
    // The names are repeated by hand in this text, so a new model needs an entry here as well as a
    // branch above.
    throw ProbeError ("no model named '" + arguments[0] +
                      "' (eq, fuzz, Peavey5150II, BognerUberschall, BrannochReravuZoduzirir, DiezelVH4, "
                      "MesaTripleCrown, AmpegSVT)");
}

} // namespace probe
