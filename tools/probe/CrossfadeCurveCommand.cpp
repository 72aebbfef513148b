// probe crossfade-curve: the blend factors of a processor crossfade, read off a crossfader whose current copy
// outputs 0 and whose incoming copy outputs 1.

#include "Commands.h"
#include "Json.h"

#include "vantor_dsp/crossfade/ProcessorCrossfader.h"

#include <cstdio>

namespace probe
{
namespace
{
constexpr float rate = 1000.0f; // one sample per millisecond: the duration in ms is the length in samples

/** Outputs its level (parameter 0), whatever the input. */
template <typename T>
struct ConstantLevel
{
    T level = T (0);

    void setParameter (int index, T value)
    {
        if (index == 0)
            level = value;
    }
    T getParameter (int index) const { return index == 0 ? level : T (0); }
    float getSampleRate() const { return rate; }
    void setSampleRate (float) {}
    void resetMemory() {}
    void copyMemory (const ConstantLevel&) {}
    void process (T*, T* output, int n)
    {
        for (int i = 0; i < n; ++i)
            output[i] = level;
    }
};

template <typename T>
JsonObject run (int curve, int length, int block)
{
    Vantor::ProcessorCrossfader<ConstantLevel<T>, T> crossfader (new ConstantLevel<T>(), new ConstantLevel<T>(),
                                                                 static_cast<float> (length),
                                                                 static_cast<Vantor::ScaleType> (curve));
    crossfader.addCrossfadedParameter (0);
    crossfader.setBlockSize (block);
    crossfader.setParameter (0, 1.0f);

    // Every block of the crossfade, then one block after the swap.
    std::vector<T> buffer (static_cast<size_t> (block));
    std::vector<double> factors, after;
    int blocks = 0;
    do
    {
        crossfader.process (buffer.data(), buffer.data(), block);
        factors.insert (factors.end(), buffer.begin(), buffer.end());
        ++blocks;
    } while (crossfader.isCrossfading());
    crossfader.process (buffer.data(), buffer.data(), block);
    after.assign (buffer.begin(), buffer.end());

    JsonObject result;
    result.add ("curve", curve)
        .add ("length", crossfader.getLength())
        .add ("block", block)
        .add ("double", std::is_same_v<T, double>)
        .add ("step", static_cast<double> (crossfader.getStep()))
        .add ("blocks", blocks)
        .add ("factors", factors)
        .add ("after", after);
    return result;
}
} // namespace

int runCrossfadeCurveCommand (const std::vector<std::string>& arguments)
{
    const Options options (arguments, { "curve", "length", "block" }, { "double" });
    const int curve = options.integer ("curve");
    const int length = options.integer ("length");
    const int block = options.integer ("block", 512);
    if (length < 1 || length > 10'000'000)
        throw ProbeError ("--length must lie in 1 .. 10000000");
    if (block < 1 || block > 65536)
        throw ProbeError ("--block must lie in 1 .. 65536");

    const JsonObject result =
        options.flag ("double") ? run<double> (curve, length, block) : run<float> (curve, length, block);
    std::printf ("%s\n", result.text().c_str());
    return 0;
}

} // namespace probe
