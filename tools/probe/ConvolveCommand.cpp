// probe convolve: a WAV file through the partitioned FFT convolver with a kernel from another WAV file.

#include "Commands.h"
#include "Json.h"
#include "PositionalArguments.h"

#include "vantor_dsp/convolution/FFTConvolver.h"

#include <cstdio>

namespace probe
{

// Convolves every channel of the second WAV file with the first channel of the first one and
// writes the result to the third path. One convolver serves all channels in turn: it is set up
// again with the same kernel for each, then fed that channel in calls whose sizes can differ from
// its own block size. Options and rates are checked before any processing, and the JSON line is
// printed only once the output file has been written.
int runConvolveCommand (const std::vector<std::string>& arguments)
{
    std::vector<std::string> optionArguments;
    const auto paths = splitPositional (arguments, { "in-place" }, 3, optionArguments);
    const Options options (optionArguments, { "block", "blocks", "threshold" }, { "in-place" });

    const Audio kernelFile = readNonEmptyWav (paths[0]);
    const Audio input = readNonEmptyWav (paths[1]);
    // The convolver is given samples and no rate, so both files have to share one for the kernel
    // to keep its timing.
    if (kernelFile.sampleRate != input.sampleRate)
        throw ProbeError ("the kernel's rate " + std::to_string (kernelFile.sampleRate) +
                          " Hz differs from the input's " + std::to_string (input.sampleRate) +
                          " Hz (convert it with probe resample)");

    const int blockSize = options.integer ("block", 128);
    if (blockSize < 1)
        throw ProbeError ("--block must be at least 1");
    // --block sets up the convolver, while --blocks sets only how many samples each process call
    // gets; without it every call is one block.
    const std::vector<int> calls = options.has ("blocks") ? options.integers ("blocks") : std::vector<int>{ blockSize };
    // An empty list would make the modulo below divide by zero, and a size of 0 would never
    // advance the position.
    if (calls.empty() || std::any_of (calls.begin(), calls.end(), [] (int b) { return b < 1; }))
        throw ProbeError ("--blocks needs sizes of at least 1");
    const float threshold = static_cast<float> (options.number ("threshold", 0.0));
    const bool inPlace = options.flag ("in-place");

    // The first channel is the kernel, as for every impulse response the application loads.
    const std::vector<float> kernel (kernelFile.samples.front().begin(), kernelFile.samples.front().end());

    Audio output;
    output.sampleRate = input.sampleRate;
    Vantor::FFTConvolver convolver;
    for (const auto& channel : input.samples)
    {
        if (!convolver.setKernelAndBlockSize (kernel.data(), static_cast<int> (kernel.size()), blockSize, threshold))
            throw ProbeError ("the convolver refused the kernel");

        std::vector<float> in (channel.begin(), channel.end());
        std::vector<float> out (in.size(), 0.0f);
        size_t position = 0;
        for (size_t call = 0; position < in.size(); ++call)
        {
            // The sizes repeat in a cycle and the last call is cut to what is left: with sizes 64
            // and 100, 200 frames run as 64, 100 and 36.
            const int size = static_cast<int> (
                std::min<size_t> (static_cast<size_t> (calls[call % calls.size()]), in.size() - position));
            if (inPlace)
            {
                // Input and output are the same memory in this mode, so the samples are first
                // copied to where the result will replace them.
                std::copy_n (in.data() + position, size, out.data() + position);
                convolver.process (out.data() + position, out.data() + position, size);
            }
            else
            {
                convolver.process (in.data() + position, out.data() + position, size);
            }
            position += static_cast<size_t> (size);
        }
        output.samples.emplace_back (out.begin(), out.end());
    }
    writeWavOrThrow (paths[2], output);

    JsonObject result;
    result.add ("ok", true)
        .add ("rate", input.sampleRate)
        .add ("channels", input.numChannels())
        .add ("frames", input.numFrames())
        .add ("kernelLength", convolver.getKernelLength())
        .add ("blockSize", convolver.getBlockSize())
        .add ("fftSize", convolver.getFFTSize())
        .add ("segments", convolver.getSegmentCount());
    std::printf ("%s\n", result.text().c_str());
    return 0;
}

} // namespace probe
