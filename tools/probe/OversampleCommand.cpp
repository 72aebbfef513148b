// probe oversample: a WAV file through the polyphase IIR oversampler of the amplifier chains, with an identity or
// cubic processor inside; reports the latency and the stage designs.

#include "Commands.h"
#include "Json.h"
#include "PositionalArguments.h"

#include "vantor_dsp/analysis/IIRFilterAnalyzer.h"
#include "vantor_dsp/oversampling/PolyphaseIIRDesigner.h"
#include "vantor_dsp/oversampling/PolyphaseIIROversamplerWrapper.h"

#include <algorithm>
#include <cstdio>

namespace probe
{

namespace
{
/** The processor run at the oversampled rate: y = x or y = x^3. */
class InnerProcessor : public Vantor::SpecializedAudioProcessor<double>
{
public:
    InnerProcessor (bool isCube, float rate) : Vantor::SpecializedAudioProcessor<double> (1, 1, rate), cube (isCube) {}

protected:
    // Each output depends only on the input at the same index, so the result does not change with
    // the block size. The cube turns 0.5 into 0.125 and adds a third harmonic: a 10 kHz sine gains
    // a part at 30 kHz, which tests what the filters do with content above the original band.
    void onProcessMono (double* input, double* output, int numSamples) override
    {
        for (int i = 0; i < numSamples; ++i)
            output[i] = cube ? input[i] * input[i] * input[i] : input[i];
    }

private:
    bool cube;
};
} // namespace

int runOversampleCommand (const std::vector<std::string>& arguments)
{
    std::vector<std::string> optionArguments;
    const auto paths = splitPositional (arguments, {}, 2, optionArguments);
    const Options options (optionArguments, { "factor", "inner", "block", "blocks", "freqs" }, {});

    const Audio input = readNonEmptyWav (paths[0]);
    if (input.numChannels() > 2)
        throw ProbeError ("the oversampler takes one or two channels, not " + std::to_string (input.numChannels()));
    // Has no fallback, so --factor is required. The result reports it next to the factor the
    // wrapper itself gives after being set.
    const int requestedFactor = options.integer ("factor");
    const std::string inner = options.text ("inner", "identity");
    if (inner != "identity" && inner != "cube")
        throw ProbeError ("--inner must be identity or cube");
    const int blockSize = options.integer ("block", 512);
    if (blockSize < 1 || blockSize > 1 << 20)
        throw ProbeError ("--block must lie in 1 .. 1048576");
    // --blocks gives the sizes of successive process calls; without it, each call uses the --block
    // size. The wrapper is told the --block size in both cases.
    const std::vector<int> calls = options.has ("blocks") ? options.integers ("blocks") : std::vector<int>{ blockSize };
    if (calls.empty() || std::any_of (calls.begin(), calls.end(), [] (int b) { return b < 1; }))
        throw ProbeError ("--blocks needs sizes of at least 1");
    const std::vector<double> frequencies = options.has ("freqs") ? options.numbers ("freqs") : std::vector<double>{};

    const auto prototypes = Vantor::PolyphaseIIRPrototype<double>::amplifierChainStages();
    const auto rate = static_cast<float> (input.sampleRate);
    Vantor::PolyphaseIIROversamplerWrapper<double> wrapper (prototypes, rate);
    // Two processors are added even for a mono file, one for each channel the wrapper can be asked
    // to run.
    for (int channel = 0; channel < 2; ++channel)
        wrapper.addHostedProcessor (new InnerProcessor (inner == "cube", rate));
    wrapper.setBlockSize (blockSize);
    wrapper.setOversamplingFactor (requestedFactor);

    Audio output;
    output.sampleRate = input.sampleRate;
    // The input is copied and then processed in place. The pointers below stay valid because the
    // channel vectors are not resized before the file is written.
    output.samples = input.samples;
    const bool stereo = input.numChannels() == 2;
    double* left = output.samples[0].data();
    double* right = stereo ? output.samples[1].data() : nullptr;
    size_t position = 0;
    const auto frames = static_cast<size_t> (input.numFrames());
    for (size_t call = 0; position < frames; ++call)
    {
        // The sizes repeat in turn, and the last call is cut to the frames that remain. With
        // --blocks 100,300 and 600 frames the calls are 100, 300, 100 and 100. As each size is at
        // least 1, the position advances on every pass and the loop ends.
        const int size =
            static_cast<int> (std::min<size_t> (static_cast<size_t> (calls[call % calls.size()]), frames - position));
        if (stereo)
            wrapper.processStereo (left + position, right + position, left + position, right + position, size);
        else
            wrapper.processMono (left + position, left + position, size);
        position += static_cast<size_t> (size);
    }
    writeWavOrThrow (paths[1], output);

    // The stage designs: the coefficients, the expanded transfer function and its response at the
    // given frequencies (normalised to the stage's high rate) as re, im pairs.
    std::vector<std::vector<double>> pathA, pathB, denominators, numerators, responses;
    std::vector<double> transitions, latencies;
    for (int stage = 0; stage < wrapper.getNumStages(); ++stage)
    {
        Vantor::Array<double> a, b;
        // The coefficients are designed again here from the same prototypes the wrapper was built
        // with, while the latency is taken from the wrapper's own upsampler for that stage.
        const int n = Vantor::PolyphaseIIRDesigner::design (prototypes[stage], a, b);
        transitions.push_back (prototypes[stage].transitionBandwidth);
        pathA.emplace_back (a.begin(), a.end());
        pathB.emplace_back (b.begin(), b.end());
        latencies.push_back (wrapper.getUpsampler (stage).getLatency());

        // The expanded filter has order 4n + 1 and so one coefficient more in each polynomial: n =
        // 2 gives order 9 and 10 coefficients. Both buffers must have that size before they are
        // filled.
        const int order = 4 * n + 1;
        std::vector<double> den (static_cast<size_t> (order + 1)), num (static_cast<size_t> (order + 1));
        wrapper.getUpsampler (stage).getExpandedFilterCoefficients (n, a.getData(), b.getData(), den.data(),
                                                                    num.data());
        std::vector<double> response;
        for (const double f : frequencies)
        {
            // With a sample rate of 1.0, f is a fraction of the stage's high rate, so 0.5 is its
            // Nyquist frequency. The denominator goes before the numerator here, as in the
            // expansion above; swapping them would give the inverse response.
            const auto h =
                Vantor::IIRFilterAnalyzer::getDiscreteTimeFrequencyResponse (den.data(), num.data(), order, f, 1.0);
            // Frequency k lands at 2k and 2k + 1, so the third one occupies entries 4 and 5.
            response.push_back (h.re);
            response.push_back (h.im);
        }
        // Moved only after the frequency loop, which still reads both polynomials.
        denominators.push_back (std::move (den));
        numerators.push_back (std::move (num));
        responses.push_back (std::move (response));
    }

    // The per-stage lists share one index, the stage. Without --freqs, "responses" still has a row
    // for each stage, but the rows are empty.
    JsonObject result;
    result.add ("ok", true)
        .add ("rate", input.sampleRate)
        .add ("channels", input.numChannels())
        .add ("frames", input.numFrames())
        .add ("requestedFactor", requestedFactor)
        .add ("factor", wrapper.getOversamplingFactor())
        .add ("maximumFactor", wrapper.getMaximumFactor())
        .add ("latency", static_cast<double> (wrapper.getLatency()))
        .add ("transitions", transitions)
        .add ("stageLatencies", latencies)
        .add ("pathA", pathA)
        .add ("pathB", pathB)
        .add ("denominators", denominators)
        .add ("numerators", numerators)
        .add ("frequencies", frequencies)
        .add ("responses", responses);
    std::printf ("%s\n", result.text().c_str());
    return 0;
}

} // namespace probe
