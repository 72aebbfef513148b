// probe tuner: a WAV file's first channel through the guitar tuner, with the tuner's state after every
// update of its pitch.

#include "Commands.h"
#include "Json.h"
#include "PositionalArguments.h"

#include "models/NamespacedVantorGuitarTuner.h"

#include <algorithm>
#include <cstdio>

namespace probe
{

// Options are checked before the tuner processes anything. The samples then run through it in
// blocks that stop at each update boundary, and every update adds one entry to each of five
// parallel arrays, which share their indices in the JSON output. A file shorter than one window
// gives empty arrays.
int runTunerCommand (const std::vector<std::string>& arguments)
{
    std::vector<std::string> optionArguments;
    const auto paths = splitPositional (arguments, { "mute" }, 1, optionArguments);
    const Options options (optionArguments, { "calibration", "block" }, { "mute" });

    const Audio input = readNonEmptyWav (paths[0]);
    const int blockSize = options.integer ("block", 512);
    // A block of 0 would leave the loop below without progress, and a negative one would become a
    // huge size_t.
    if (blockSize < 1)
        throw ProbeError ("--block must be at least 1");

    using Vantor::GuitarTuner;
    GuitarTuner tuner ("Guitar Tuner", static_cast<float> (input.sampleRate));
    if (options.has ("calibration"))
    {
        const double calibration = options.number ("calibration");
        // Written as a negated range so that NaN, which fails both comparisons, is rejected too.
        if (!(calibration >= 200.0 && calibration <= 600.0))
            throw ProbeError ("--calibration must lie in 200 .. 600 Hz");
        tuner.setParameterValueInRange (GuitarTuner::Parameters::CalibrationFrequency,
                                        static_cast<float> (calibration));
    }
    tuner.setParameterValue (GuitarTuner::Parameters::Status, 1.0f);
    tuner.setParameterValue (GuitarTuner::Parameters::Mute, options.flag ("mute") ? 1.0f : 0.0f);

    // Blocks are cut at the update boundaries so that the state is read right after each update.
    const auto& accumulator = tuner.getTuner().getAccumulator();
    // A writable copy, because processMono gets the same pointer as input and output.
    std::vector<double> samples = input.samples.front();
    std::vector<double> ends, pitch, position, note, noteClass;
    // The first update falls after one full window, each later one a hop further on.
    size_t nextEnd = static_cast<size_t> (accumulator.getWindowSize());
    for (size_t fed = 0; fed < samples.size();)
    {
        // fed never passes nextEnd, so the subtraction cannot wrap. With blocks of 512 and a
        // window of 1000, the first two calls get 512 and 488 samples.
        const size_t count = std::min ({ static_cast<size_t> (blockSize), samples.size() - fed, nextEnd - fed });
        tuner.processMono (samples.data() + fed, samples.data() + fed, static_cast<int> (count));
        fed += count;
        if (fed == nextEnd)
        {
            GuitarTuner::State state;
            tuner.getCurrentState (state);
            ends.push_back (static_cast<double> (nextEnd));
            pitch.push_back (state.pitch);
            position.push_back (state.position);
            note.push_back (state.note);
            noteClass.push_back (state.noteClass);
            nextEnd += static_cast<size_t> (accumulator.getHopSize());
        }
    }

    JsonObject result;
    result.add ("ok", true)
        .add ("rate", input.sampleRate)
        .add ("calibration", tuner.getCalibrationFrequency())
        .add ("ends", ends)
        .add ("pitch", pitch)
        .add ("position", position)
        .add ("note", note)
        .add ("noteClass", noteClass);
    std::printf ("%s\n", result.text().c_str());
    return 0;
}

} // namespace probe
