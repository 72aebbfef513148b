// probe reverb: a WAV file through the plate reverb as the application builds it (made at 44100 Hz, then brought to
// the file's rate), with parameters set by name.

#include "Commands.h"
#include "EffectRunner.h"
#include "PositionalArguments.h"

#include "models/NamespacedVantorFilteredLongPlateReverb.h"

#include <cstdio>

namespace probe
{

namespace
{
using Tank = Vantor::DattorroReverb<double>;

/** The tank's lines and coefficients, as the reference model needs them. */
JsonObject tankJson (const Tank& tank)
{
    // In `reflections` the first index is the channel, 0 for left and 1 for right; the second
    // picks the list, 0 for delays and 1 for gains.
    std::vector<double> tankDelays, allPassDelays, allPassGains, filters, leftTaps, rightTaps, reflections[2][2];
    for (int i = 0; i < 4; ++i)
        tankDelays.push_back (tank.getTankDelay (i).getDelay());
    for (int i = 0; i < 8; ++i)
    {
        allPassDelays.push_back (tank.getAllPass (i).line.getDelay());
        allPassGains.push_back (tank.getAllPass (i).g);
    }
    for (int i = 0; i < 5; ++i)
        filters.push_back (tank.getFilter (i).c);
    for (int i = 0; i < 7; ++i)
    {
        leftTaps.push_back (tank.getLeftOutputTap (i));
        rightTaps.push_back (tank.getRightOutputTap (i));
    }
    // The tap count is asked of each channel, so the left and right lists may differ in length,
    // unlike the fixed counts above.
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < tank.getReflections (channel).getNumTaps(); ++i)
        {
            reflections[channel][0].push_back (tank.getReflections (channel).getTapDelay (i));
            reflections[channel][1].push_back (tank.getReflections (channel).getTapGain (i));
        }
    std::vector<double> parameters;
    // Stored by parameter index, so a reader of the JSON has to know the tank's parameter order.
    for (int i = 0; i < Tank::numParameters; ++i)
        parameters.push_back (tank.getParameter (i));

    // The line delay of the reflections is taken from channel 0 alone, whereas their taps are
    // listed for both channels.
    JsonObject json;
    json.add ("rate", static_cast<double> (tank.getSampleRate()))
        .add ("parameters", parameters)
        .add ("preDelay", tank.getPreDelay().getDelay())
        .add ("tankDelays", tankDelays)
        .add ("allPassDelays", allPassDelays)
        .add ("allPassGains", allPassGains)
        .add ("onePoles", filters)
        .add ("loopDecay", tank.getLoopDecay())
        .add ("excursion", tank.getExcursion())
        .add ("leftTaps", leftTaps)
        .add ("rightTaps", rightTaps)
        .add ("leftReflections", std::vector<std::vector<double>>{ reflections[0][0], reflections[0][1] })
        .add ("rightReflections", std::vector<std::vector<double>>{ reflections[1][0], reflections[1][1] })
        .add ("reflectionsLine", tank.getReflections (0).getLine().getDelay())
        .add ("oscillatorIncrement", tank.getOscillator().increment);
    return json;
}
} // namespace

// Sets up the reverb, lets its parameters settle on silence, runs the file through it and reports
// the resulting state. The WAV is written before the JSON is printed, so a failed write throws and
// no "ok" appears.
int runReverbCommand (const std::vector<std::string>& arguments)
{
    std::vector<std::string> rest;
    // Assignments are taken out first: splitPositional counts an argument that is neither an
    // option nor an option's value as a path and throws unless two remain.
    const auto assignments = takeParameterAssignments (arguments, rest);
    std::vector<std::string> optionArguments;
    const auto paths = splitPositional (rest, {}, 2, optionArguments);
    const Options options (optionArguments, { "routing", "block" }, {});
    const int blockSize = options.integer ("block", 512);
    if (blockSize < 1 || blockSize > 1 << 20)
        throw ProbeError ("--block must lie in 1 .. 1048576");

    const Audio input = readNonEmptyWav (paths[0]);
    const Routing routing = parseRouting (options, input);

    Vantor::FilteredLongPlateReverb reverb ("Long Plate Reverb", 44100.0f);
    // Rate and block size are in place before the parameters are applied and the first block is
    // processed.
    reverb.setSampleRate (static_cast<float> (input.sampleRate));
    reverb.setBlockSize (blockSize);
    applyParameters (reverb, assignments);

    // The crossfaded parameters reach the tank at the first block start: a block of silence takes them in, a
    // memory reset clears the fade (both tanks then hold the new values), so the file runs through settled tanks.
    {
        std::vector<double> silence (static_cast<size_t> (blockSize), 0.0), right (silence.size());
        // This block stands outside the loop because the fade begins at a block start: asked
        // beforehand, isCrossfading could answer false and the loop would end with the old values
        // still in the tank.
        reverb.processMonoToStereo (silence.data(), silence.data(), right.data(), blockSize);
        // The fade advances with processed samples, so a small --block takes more passes; at one
        // sample per block a fade of 1000 samples needs about 1000 calls.
        while (reverb.getTanks().isCrossfading())
            reverb.processMonoToStereo (silence.data(), silence.data(), right.data(), blockSize);
        // Has to follow the fade and precede runEffect, so that the output starts from cleared
        // memory and not from the settling blocks.
        reverb.resetMemory();
    }

    // These values are copied into JSON before the file runs, while the filters and the tank in
    // the result below are read after it.
    const auto& premodulation = reverb.getPreModulation (0);
    JsonObject pre;
    pre.add ("delay", premodulation.getLine (0).getDelay())
        .add ("excursion", premodulation.getExcursion())
        .add ("depth", premodulation.getModulationDepth())
        .add ("oscillatorIncrement", premodulation.getOscillator (0).increment)
        .add ("highPass", filterJson (premodulation.getFilter (0)))
        .add ("lowPass", filterJson (premodulation.getFilter (2)));

    // Runs through the same object that was settled above, with the block size it was given.
    const Audio output = runEffect (reverb, routing, input, blockSize);
    writeWavOrThrow (paths[1], output);

    // Built after the run, so parameters, levels and mode are those the reverb holds at the end of
    // the file. The tank shown is the crossfader's current copy; once the fade has settled, both
    // copies hold the same parameter values.
    JsonObject result;
    result.add ("ok", true)
        .add ("rate", input.sampleRate)
        .add ("frames", input.numFrames())
        .add ("routing", routingName (routing))
        .add ("block", blockSize)
        .add ("parameters", parameterValues (reverb))
        .add ("dry", reverb.getDryLevel())
        .add ("wet", reverb.getWetLevel())
        .add ("bypassed", reverb.getProcessingMode() == Vantor::AudioProcessor::ProcessingMode::Bypass)
        .add ("highPass", filterJson (reverb.getFilter (0)))
        .add ("lowPass", filterJson (reverb.getFilter (2)))
        .add ("preModulation", pre)
        .add ("tank", tankJson (reverb.getTanks().getCurrentCopy()))
        .add ("crossfadeLength", reverb.getTanks().getLength());
    std::printf ("%s\n", result.text().c_str());
    return 0;
}

} // namespace probe
