// probe daziv: a WAV file through the user impulse-response convolver with an impulse response from a file.

#include "Commands.h"
#include "Json.h"
#include "ParameterAssignments.h"
#include "PositionalArguments.h"

#include "vantor_dsp/cabinet/Daziv.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

namespace probe
{

int runDazivCommand (const std::vector<std::string>& arguments)
{
    // "--param Name=value" may repeat, so it is taken out before the other options are parsed.
    std::vector<std::string> rest;
    const auto assignments = takeParameterAssignments (arguments, rest);

    std::vector<std::string> optionArguments;
    const auto paths = splitPositional (rest, {}, 2, optionArguments);
    const Options options (optionArguments, { "ir", "block" }, {});
    if (!options.has ("ir"))
        throw ProbeError ("--ir file is required");
    const int blockSize = options.integer ("block", 128);
    if (blockSize < 1 || blockSize > 1 << 16)
        throw ProbeError ("--block must lie in 1 .. 65536");

    const Audio input = readNonEmptyWav (paths[0]);
    if (input.numChannels() > 2)
        throw ProbeError ("the input has " + std::to_string (input.numChannels()) + " channels; 1 or 2 are served");

    Vantor::Daziv daziv ("Convolver", static_cast<float> (input.sampleRate));
    daziv.setBlockSize (blockSize);
    daziv.reloadProgram();

    // The parameter names, checked before the file.
    std::vector<std::pair<int, float>> values;
    for (const auto& [name, value] : assignments)
        values.emplace_back (parameterIndex (daziv, name), value);

    const std::string irPath = options.text ("ir");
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
    for (const auto& [index, value] : values)
        daziv.setParameterValue (index, value);

    const auto loaded =
        Vantor::Daziv::loadKernel (Vantor::String (irPath.c_str()), static_cast<float> (input.sampleRate));
    double loadedSum = 0.0;
    for (float v : loaded)
        loadedSum += std::abs (v);

    std::vector<std::vector<float>> channels;
    for (const auto& channel : input.samples)
        channels.emplace_back (channel.begin(), channel.end());
    const size_t frames = channels.front().size();
    for (size_t position = 0; position < frames; position += static_cast<size_t> (blockSize))
    {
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

    JsonObject parameters;
    for (int i = 0; i < daziv.getNumParameters(); ++i)
        parameters.add (daziv.getParameterName (i).toStdString(), static_cast<double> (daziv.getParameterValue (i)));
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
