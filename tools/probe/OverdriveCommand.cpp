// probe overdrive: a WAV file through the overdrive pedal with the given controls.

#include "Commands.h"
#include "Json.h"
#include "PositionalArguments.h"

#include "models/NamespacedGrimhollow.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

namespace probe
{

namespace
{
/** The index of a pedal control by its name; throws ProbeError for a name the pedal does not have. */
int controlIndex (const Vantor::GrimhollowODModel& pedal, const std::string& name)
{
    // Counting starts at 1, so parameter 0 can be neither set by name nor shown in the list of
    // known names; the report of the controls skips it too. Names must match exactly, including
    // case.
    for (int i = 1; i < pedal.getNumParameters(); ++i)
        if (pedal.getParameterName (i).toStdString() == name)
            return i;
    std::string known;
    for (int i = 1; i < pedal.getNumParameters(); ++i)
        known += (known.empty() ? "" : ", ") + pedal.getParameterName (i).toStdString();
    throw ProbeError ("unknown control '" + name + "' (the pedal has " + known + ")");
}
} // namespace

int runOverdriveCommand (const std::vector<std::string>& arguments)
{
    // "--param Name=value" may repeat; the other options go through Options.
    std::vector<std::pair<std::string, std::string>> assignments;
    // The assignments are taken out first because Options keeps one value per name, so a repeated
    // --param would lose all but its last.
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
        const std::string& assignment = arguments[++i];
        const size_t equals = assignment.find ('=');
        // The split is at the first '=', and the name before it must not be empty. "Name=" passes
        // here with an empty value, which parseNumber refuses later.
        if (equals == std::string::npos || equals == 0)
            throw ProbeError ("--param needs Name=value, got '" + assignment + "'");
        assignments.emplace_back (assignment.substr (0, equals), assignment.substr (equals + 1));
    }

    std::vector<std::string> optionArguments;
    const auto paths = splitPositional (rest, {}, 2, optionArguments);
    const Options options (optionArguments, { "block" }, {});
    const int blockSize = options.integer ("block", 512);
    if (blockSize < 1)
        throw ProbeError ("--block must be at least 1");

    const Audio input = readNonEmptyWav (paths[0]);

    // The controls, checked before any processing: known names, values 0 .. 1.
    std::map<int, float> values;
    {
        // This instance processes no audio; it only supplies the control names, so an unknown name
        // stops the command before an output file is written.
        const Vantor::GrimhollowODModel names ("Overdrive", float (input.sampleRate));
        for (const auto& [name, text] : assignments)
        {
            const double value = parseNumber (text, "--param " + name);
            // Written as a negated range so that NaN, which parseNumber accepts and for which both
            // comparisons are false, is refused as well.
            if (!(value >= 0.0 && value <= 1.0))
                throw ProbeError ("--param " + name + " must lie in 0 .. 1, got " + text);
            // Keyed by index, so a control given twice keeps its last value, and the values are
            // later applied in index order rather than in the order typed.
            values[controlIndex (names, name)] = float (value);
        }
    }

    Audio output;
    output.sampleRate = input.sampleRate;
    double peakIn = 0.0, peakOut = 0.0;
    JsonObject controls;
    for (const auto& channel : input.samples)
    {
        // A pedal per channel, set up as its owner does: every control applied, then the ones given.
        Vantor::GrimhollowODModel pedal ("Overdrive", float (input.sampleRate));
        pedal.setBlockSize (blockSize);
        // The given values must follow this call, or reloading could replace them.
        pedal.reloadProgram();
        for (const auto& [index, value] : values)
            pedal.setParameterValue (index, value);

        // The pedal works in place on this copy, which leaves the channel untouched for the input
        // peak.
        std::vector<double> samples (channel.begin(), channel.end());
        for (size_t position = 0; position < samples.size(); position += size_t (blockSize))
        {
            // The last block is cut to what remains: 1100 samples at a block size of 512 run as
            // 512, 512 and 76.
            const int n = int (std::min (samples.size() - position, size_t (blockSize)));
            pedal.processMono (samples.data() + position, samples.data() + position, n);
        }
        for (size_t i = 0; i < samples.size(); ++i)
        {
            // Both peaks run over all channels, so the result has one pair for the whole file.
            // They must be taken before the samples are moved into the output.
            peakIn = std::max (peakIn, std::abs (channel[i]));
            peakOut = std::max (peakOut, std::abs (samples[i]));
        }
        output.samples.push_back (std::move (samples));

        // An object still printing as "{}" has no entries, so the controls are recorded from the
        // first channel's pedal alone. Every pedal receives the same values, and reading them back
        // also shows the controls that were not given.
        if (controls.text() == "{}")
            for (int i = 1; i < pedal.getNumParameters(); ++i)
                controls.add (pedal.getParameterName (i).toStdString(), double (pedal.getParameterValue (i)));
    }
    writeWavOrThrow (paths[1], output);

    JsonObject result;
    result.add ("ok", true)
        .add ("rate", input.sampleRate)
        .add ("channels", input.numChannels())
        .add ("frames", input.numFrames())
        .add ("block", blockSize)
        .add ("controls", controls)
        .add ("peakIn", peakIn)
        .add ("peakOut", peakOut);
    std::printf ("%s\n", result.text().c_str());
    return 0;
}

} // namespace probe
