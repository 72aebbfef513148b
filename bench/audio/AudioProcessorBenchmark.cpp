/*
 * Measures how much time the processor base class adds around a stereo handler, and what
 * converting between float and double costs. Two benchmarks time the converter by itself on
 * 512-sample channels. The others push float buffers through a processor whose handler copies just
 * two samples, so the time left belongs to conversion and dispatch. Comparing the converting entry
 * with the bare conversions shows what the entry adds.
 */
#include "vantor_audio/processors/SampleTypeConverter.h"
#include "vantor_audio/processors/SpecializedAudioProcessor.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
constexpr int blockSize = 512;

/** A processor whose stereo handler does nearly nothing, so the measured cost is the frame's. */
template <typename T>
class PassProcessor : public Vantor::SpecializedAudioProcessor<T>
{
public:
    PassProcessor() : Vantor::SpecializedAudioProcessor<T> (2, 2, 48000.0f) { this->setBlockSize (blockSize); }

protected:
    void onProcessStereo (T* inL, T* inR, T* outL, T* outR, int n) override
    {
        // One sample per channel is touched, so the cost doesn't grow with n. The index n - 1
        // needs a block of at least one sample; at n = 1 both writes land on index 0.
        outL[0] = inL[0];
        outR[n - 1] = inR[n - 1];
    }
};

void floatToDoubleStereo (benchmark::State& state)
{
    std::vector<float> left (blockSize, 0.5f), right (blockSize, -0.25f);
    std::vector<double> wideLeft (blockSize), wideRight (blockSize);
    for (auto _ : state)
    {
        Vantor::SampleTypeConverter::convert (left.data(), wideLeft.data(), blockSize);
        Vantor::SampleTypeConverter::convert (right.data(), wideRight.data(), blockSize);
        benchmark::DoNotOptimize (wideLeft.data());
        benchmark::DoNotOptimize (wideRight.data());
    }
    // Items are samples over both channels, 1024 per iteration.
    state.SetItemsProcessed (state.iterations() * 2 * blockSize);
}
BENCHMARK (floatToDoubleStereo);

void doubleToFloatStereo (benchmark::State& state)
{
    std::vector<double> left (blockSize, 0.5), right (blockSize, -0.25);
    std::vector<float> narrowLeft (blockSize), narrowRight (blockSize);
    for (auto _ : state)
    {
        Vantor::SampleTypeConverter::convert (left.data(), narrowLeft.data(), blockSize);
        Vantor::SampleTypeConverter::convert (right.data(), narrowRight.data(), blockSize);
        benchmark::DoNotOptimize (narrowLeft.data());
        benchmark::DoNotOptimize (narrowRight.data());
    }
    state.SetItemsProcessed (state.iterations() * 2 * blockSize);
}
BENCHMARK (doubleToFloatStereo);

/** A double processor fed float blocks: both conversions plus the dispatch. */
void convertingStereoEntry (benchmark::State& state)
{
    PassProcessor<double> processor;
    // The buffers serve as input and output, so each iteration feeds on the previous result. Both
    // values are exact in float and double, so conversion can't make them drift.
    std::vector<float> left (blockSize, 0.5f), right (blockSize, -0.25f);
    for (auto _ : state)
    {
        processor.processStereo (left.data(), right.data(), left.data(), right.data(), blockSize);
        benchmark::DoNotOptimize (left.data());
    }
    state.SetItemsProcessed (state.iterations() * 2 * blockSize);
}
BENCHMARK (convertingStereoEntry);

/** The dispatch alone: a one-sample block of the processor's own type, per mode. */
void dispatch (benchmark::State& state)
{
    PassProcessor<float> processor;
    processor.setProcessingMode (static_cast<Vantor::AudioProcessor::ProcessingMode::Value> (state.range (0)));
    float left = 0.5f, right = -0.25f;
    for (auto _ : state)
    {
        processor.processStereo (&left, &right, &left, &right, 1);
        benchmark::DoNotOptimize (left);
    }
}
// The bounds are raw enum values, cast unchecked, giving one run each for 10, 11 and 12.
// Renumbering the enum changes which modes are timed.
BENCHMARK (dispatch)->DenseRange (10, 12);

/** The multichannel entry: two dispatches. */
void multichannelDispatch (benchmark::State& state)
{
    PassProcessor<float> processor;
    processor.setRoutingMode (Vantor::AudioProcessor::RoutingMode::Stereo);
    float left = 0.5f, right = -0.25f;
    float* channels[] = { &left, &right };
    for (auto _ : state)
    {
        processor.processMultichannel (channels, channels, 2, 2, 1);
        benchmark::DoNotOptimize (left);
    }
}
BENCHMARK (multichannelDispatch);
} // namespace
