// probe pitch: the pitch detector on the windows of a WAV file's first channel.

#include "Commands.h"
#include "Json.h"
#include "PositionalArguments.h"

#include "vantor_dsp/pitch/PitchDetector.h"

#include <cstdio>

namespace probe
{

// Slides a window over the first channel, runs the detector on each position and prints the
// results as one JSON object. The four lists grow together, so entry i of each belongs to the same
// window. A file shorter than one window gives empty lists and still reports ok.
int runPitchCommand (const std::vector<std::string>& arguments)
{
    std::vector<std::string> optionArguments;
    const auto paths = splitPositional (arguments, {}, 1, optionArguments);
    const Options options (optionArguments, { "alg", "window", "hop" }, {});

    const Audio input = readNonEmptyWav (paths[0]);
    const int algorithm = options.integer ("alg", 2);
    const int window = options.integer ("window", 4096);
    const int hop = options.integer ("hop", 1024);
    if (!Vantor::PitchDetector<double>::isSupportedWindowSize (window))
        throw ProbeError ("--window must be a power of two from 4 to 32768");
    // A hop of zero would keep the loop below at the same window forever.
    if (hop < 1)
        throw ProbeError ("--hop must be at least 1");

    // The windows a pitch accumulator analyses: the first ends when `window` samples have arrived,
    // the next ones every `hop` samples.
    Vantor::PitchDetector<double> detector (window, static_cast<float> (input.sampleRate));
    const auto& samples = input.samples.front();
    std::vector<double> ends, frequency, hz, clarity;
    // `end` is one past the window's last sample. With 10000 samples, window 4096 and hop 1024,
    // the ends are 4096, 5120, 6144, 7168, 8192 and 9216; 10240 would pass the end of the data.
    for (size_t end = static_cast<size_t> (window); end <= samples.size(); end += static_cast<size_t> (hop))
    {
        Vantor::PitchDetector<double>::PitchInfo info;
        detector.detect (samples.data() + end - static_cast<size_t> (window),
                         static_cast<Vantor::PitchDetector<double>::Algorithm> (algorithm), info);
        ends.push_back (static_cast<double> (end));
        frequency.push_back (info.frequency);
        // The detector's frequency is a fraction of the sample rate: 0.01 at 44100 Hz is 441 Hz.
        hz.push_back (info.frequency * input.sampleRate);
        clarity.push_back (info.clarity);
    }

    JsonObject result;
    result.add ("ok", true)
        .add ("rate", input.sampleRate)
        .add ("algorithm", algorithm)
        .add ("window", window)
        .add ("hop", hop)
        .add ("ends", ends)
        .add ("frequency", frequency)
        .add ("hz", hz)
        .add ("clarity", clarity);
    std::printf ("%s\n", result.text().c_str());
    return 0;
}

} // namespace probe
