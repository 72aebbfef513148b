#pragma once

// What the effect subcommands (delay, reverb) share: "--param Name=value" assignments by parameter name, the routing
// option, and running a processor over a WAV file in blocks.

#include "Json.h"
#include "Options.h"
#include "WavFile.h"

#include "vantor_audio/processors/ProgrammableSpecializedAudioProcessor.h"
#include "vantor_dsp/filters/VicanekFilter.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace probe
{

/** Takes every "--param Name=value" out of the arguments (the rest is returned in `rest`); the values must lie in
    0 .. 1 (normalised). */
inline std::vector<std::pair<std::string, float>> takeParameterAssignments (const std::vector<std::string>& arguments,
                                                                            std::vector<std::string>& rest)
{
    std::vector<std::pair<std::string, float>> assignments;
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
        if (equals == std::string::npos || equals == 0)
            throw ProbeError ("--param needs Name=value, got '" + assignment + "'");
        const std::string name = assignment.substr (0, equals);
        const double value = parseNumber (assignment.substr (equals + 1), "--param " + name);
        if (!(value >= 0.0 && value <= 1.0))
            throw ProbeError ("--param " + name + " must lie in 0 .. 1 (normalised), got " +
                              assignment.substr (equals + 1));
        assignments.emplace_back (name, static_cast<float> (value));
    }
    return assignments;
}

/** The index of a parameter by name; throws ProbeError naming the parameters the component has. */
inline int parameterIndex (const Vantor::ProgrammableComponent& component, const std::string& name)
{
    std::string known;
    for (int i = 0; i < component.getNumParameters(); ++i)
    {
        const std::string parameter = component.getParameterName (i).toStdString();
        if (parameter == name)
            return i;
        known += (known.empty() ? "" : ", ") + parameter;
    }
    throw ProbeError ("no parameter named '" + name + "' (" + known + ")");
}

/** Sets the assignments in order (by name, normalised values). */
inline void applyParameters (Vantor::ProgrammableComponent& component,
                             const std::vector<std::pair<std::string, float>>& assignments)
{
    for (const auto& [name, value] : assignments)
        component.setParameterValue (parameterIndex (component, name), value);
}

/** Every parameter by name: its normalised value and its value in range. */
inline JsonObject parameterValues (const Vantor::ProgrammableComponent& component)
{
    JsonObject normalised, inRange;
    for (int i = 0; i < component.getNumParameters(); ++i)
    {
        const std::string name = component.getParameterName (i).toStdString();
        normalised.add (name, static_cast<double> (component.getParameterValue (i)));
        inRange.add (name, static_cast<double> (component.getParameterValueInRange (i)));
    }
    JsonObject values;
    values.add ("normalised", normalised).add ("inRange", inRange);
    return values;
}

/** A filter's design and its coefficients: numerator b0 b1 b2, denominator a0 a1 a2. */
inline JsonObject filterJson (const Vantor::VicanekFilter<double>& f)
{
    JsonObject json;
    json.add ("frequency", static_cast<double> (f.frequency))
        .add ("kind", static_cast<int> (f.kind))
        .add ("b", std::vector<double>{ f.b0, f.b1, f.b2 })
        .add ("a", std::vector<double>{ f.a0, f.a1, f.a2 });
    return json;
}

enum class Routing
{
    mono,
    monoToStereo,
    stereo
};

/** "mono", "m2s" or "stereo"; without the option stereo for a file of two or more channels, else mono. */
inline Routing parseRouting (const Options& options, const Audio& input)
{
    const std::string text = options.text ("routing", input.numChannels() >= 2 ? "stereo" : "mono");
    if (text == "mono")
        return Routing::mono;
    if (text == "m2s")
        return Routing::monoToStereo;
    if (text == "stereo")
        return Routing::stereo;
    throw ProbeError ("--routing takes mono, m2s or stereo, not '" + text + "'");
}

inline const char* routingName (Routing routing)
{
    return routing == Routing::mono ? "mono" : routing == Routing::monoToStereo ? "m2s" : "stereo";
}

/** The processor over the file in blocks: mono reads the first channel and writes one, mono to stereo reads the
    first channel and writes two, stereo reads the first two (the first twice for a one-channel file). */
inline Audio runEffect (Vantor::AudioProcessor& processor, Routing routing, const Audio& input, int blockSize)
{
    const size_t frames = static_cast<size_t> (input.numFrames());
    std::vector<double> left = input.samples[0];
    std::vector<double> right = input.numChannels() >= 2 ? input.samples[1] : input.samples[0];
    Audio output;
    output.sampleRate = input.sampleRate;
    output.samples.assign (routing == Routing::mono ? 1 : 2, std::vector<double> (frames, 0.0));
    for (size_t position = 0; position < frames; position += static_cast<size_t> (blockSize))
    {
        const int n = static_cast<int> (std::min (static_cast<size_t> (blockSize), frames - position));
        double* outLeft = output.samples[0].data() + position;
        switch (routing)
        {
        case Routing::mono:
            processor.processMono (left.data() + position, outLeft, n);
            break;
        case Routing::monoToStereo:
            processor.processMonoToStereo (left.data() + position, outLeft, output.samples[1].data() + position, n);
            break;
        case Routing::stereo:
            processor.processStereo (left.data() + position, right.data() + position, outLeft,
                                     output.samples[1].data() + position, n);
            break;
        }
    }
    return output;
}

} // namespace probe
