// probe daziv: a WAV file through the user impulse-response convolver with an impulse response from a file.

#include "Commands.h"
#include "Json.h"
#include "PositionalArguments.h"

#include "vantor_dsp/cabinet/Daziv.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

namespace probe
{

namespace
{
/** The index of a parameter by its registered name ("Resonance0", "Consolidate"); throws ProbeError for a name the
    convolver does not have. */
int parameterIndex (const Vantor::Daziv& daziv, const std::string& name)
{
    // Collects the names passed over, so that a failed search can list all of them in its error.
    std::string known;
    for (int i = 0; i < daziv.getNumParameters(); ++i)
    {
        const std::string registered = daziv.getParameterName (i).toStdString();
        if (registered == name)
            return i;
        known += (known.empty() ? "" : ", ") + registered;
    }
    throw ProbeError ("unknown parameter '" + name + "' (the convolver has " + known + ")");
}
} // namespace

// Renders a mono or stereo file through the convolver in four steps: parse the arguments,
// configure the convolver, process the audio in place, then report. The parameter assignments are
// checked before the impulse response is set, and applied only after it was accepted. A refused
// impulse response gives a JSON line with its message and exit status 1, with no output file; the
// other failures detected here throw ProbeError.
int runDazivCommand (const std::vector<std::string>& arguments)
{
    // "--param Name=value" may repeat, so it is taken out before the other options are parsed.
    std::vector<std::pair<std::string, std::string>> assignments;
    std::vector<std::string> rest;
    for (size_t i = 0; i < arguments.size(); ++i)
    {
        if (arguments[i] != "--param")
        {
            rest.push_back (arguments[i]);
            continue;
        }
        if (i + 1 >= arguments.size())
            throw ProbeError ("--param needs Name=value");
        // The argument after --param is consumed whatever it looks like, even if it starts with
        // dashes.
        const std::string& assignment = arguments[++i];
        const size_t equals = assignment.find ('=');
        // The split is at the first equals sign, and the name before it must not be empty. An
        // empty value passes here and is left to the number parsing below.
        if (equals == std::string::npos || equals == 0)
            throw ProbeError ("--param needs Name=value, got '" + assignment + "'");
        assignments.emplace_back (assignment.substr (0, equals), assignment.substr (equals + 1));
    }

    std::vector<std::string> optionArguments;
    const auto paths = splitPositional (rest, {}, 2, optionArguments);
    const Options options (optionArguments, { "ir", "block" }, {});
    if (!options.has ("ir"))
        throw ProbeError ("--ir file is required");
    const int blockSize = options.integer ("block", 128);
    // The shift binds tighter than the comparison, so the upper limit is 65536.
    if (blockSize < 1 || blockSize > 1 << 16)
        throw ProbeError ("--block must lie in 1 .. 65536");

    const Audio input = readNonEmptyWav (paths[0]);
    if (input.numChannels() > 2)
        throw ProbeError ("the input has " + std::to_string (input.numChannels()) + " channels; 1 or 2 are served");

    Vantor::Daziv daziv ("Convolver", static_cast<float> (input.sampleRate));
    daziv.setBlockSize (blockSize);
    daziv.reloadProgram();

    // The parameters, checked before the file: known names, normalised values.
    std::vector<std::pair<int, float>> values;
    for (const auto& [name, text] : assignments)
    {
        const double value = parseNumber (text, "--param " + name);
        // Written as a negated range test so that NaN, for which both comparisons are false, is
        // rejected too.
        if (!(value >= 0.0 && value <= 1.0))
            throw ProbeError ("--param " + name + " must lie in 0 .. 1, got " + text);
        // Names become indices here, so an unknown one throws before any parameter has been
        // changed.
        values.emplace_back (parameterIndex (daziv, name), static_cast<float> (value));
    }

    const std::string irPath = options.text ("ir");
    // The result is kept because its message is reported on success as well as on refusal.
    const auto check = daziv.setMetadataValue ("IRPath0", Vantor::Variant (Vantor::String (irPath.c_str())));
    if (!check.isOk())
    {
        JsonObject refused;
        refused.add ("ok", false).add ("message", check.getMessage().toStdString());
        std::printf ("%s\n", refused.text().c_str());
        return 1;
    }
    // Consolidation renders the chain as it is set: every other parameter first.
    std::stable_partition (values.begin(), values.end(),
                           [] (const auto& value) { return value.first != Vantor::Daziv::consolidateParameter; });
    // The partition is stable, so the rest keep their command-line order: Consolidate=1,
    // Resonance0=0.5, Resonance0=0.7 is applied as 0.5, 0.7, then Consolidate. A name given twice
    // is set twice, the later value last.
    for (const auto& [index, value] : values)
        daziv.setParameterValue (index, value);

    // Loads the file a second time, only for the report: this copy gives loadedLength and
    // loadedSum and takes no part in the render.
    const auto loaded =
        Vantor::Daziv::loadKernel (Vantor::String (irPath.c_str()), static_cast<float> (input.sampleRate));
    double loadedSum = 0.0;
    // Absolute values keep samples of opposite sign from cancelling: 0.5 and -0.25 add up to 0.75.
    for (float v : loaded)
        loadedSum += std::abs (v);

    // Float copies of the input, which serve as both source and destination of the processing
    // below and so hold the output afterwards.
    std::vector<std::vector<float>> channels;
    for (const auto& channel : input.samples)
        channels.emplace_back (channel.begin(), channel.end());
    // The first channel's length drives the loop for both channels, so a stereo input needs
    // channels of equal length.
    const size_t frames = channels.front().size();
    for (size_t position = 0; position < frames; position += static_cast<size_t> (blockSize))
    {
        // The last block may be shorter: 300 frames at a block size of 128 run as 128, 128 and 44.
        const int n = static_cast<int> (std::min (frames - position, static_cast<size_t> (blockSize)));
        if (channels.size() == 1)
            daziv.processMono (channels[0].data() + position, channels[0].data() + position, n);
        else
            daziv.processStereo (channels[0].data() + position, channels[1].data() + position,
                                 channels[0].data() + position, channels[1].data() + position, n);
    }

    Audio output;
    output.sampleRate = input.sampleRate;
    for (const auto& channel : channels)
        output.samples.emplace_back (channel.begin(), channel.end());
    writeWavOrThrow (paths[1], output);

    // Read back from the convolver after the render, so these are the values it holds for all its
    // parameters, not just those assigned.
    JsonObject parameters;
    for (int i = 0; i < daziv.getNumParameters(); ++i)
        parameters.add (daziv.getParameterName (i).toStdString(), static_cast<double> (daziv.getParameterValue (i)));
    // The kernel length, input gain and level reported below come from the slot's first channel,
    // also for a stereo input.
    const auto& channel = daziv.getSlot().getChannel1();
    JsonObject result;
    result.add ("ok", true)
        .add ("message", check.getMessage().toStdString())
        .add ("rate", input.sampleRate)
        .add ("channels", input.numChannels())
        .add ("frames", input.numFrames())
        .add ("block", blockSize)
        .add ("loadedLength", static_cast<int> (loaded.size()))
        .add ("loadedSum", loadedSum)
        .add ("kernelLength", channel.getCurrentConvolver().getKernelLength())
        .add ("consolidated", daziv.isConsolidated())
        .add ("inputGain", static_cast<double> (channel.getInputGain()))
        .add ("level", static_cast<double> (channel.getLevel()))
        .add ("pan", static_cast<double> (daziv.getSlot().getPan()))
        .add ("parameters", parameters);
    std::printf ("%s\n", result.text().c_str());
    return 0;
}

} // namespace probe
