/*
 * Times the real FFT in three forms: forward into separate real and imaginary arrays, the inverse
 * from such arrays, and a forward transform in place on interleaved doubles. Each case builds its
 * transform and a fixed two-tone signal for one size before the loop, so neither is part of the
 * measured time.
 */
#include "vantor_dsp/fft/OouraFFTProcessor.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
std::vector<float> testSignal (std::size_t n)
{
    std::vector<float> x (n);
    for (std::size_t i = 0; i < n; ++i)
        x[i] = static_cast<float> (std::sin (0.1 * static_cast<double> (i)) +
                                   0.25 * std::cos (0.37 * static_cast<double> (i)));
    return x;
}

// The convolver's pair: forward split, then inverse split (float).
void splitForward (benchmark::State& state)
{
    const auto n = static_cast<unsigned long> (state.range (0));
    Vantor::OouraFFTProcessor fft (n);
    const auto input = testSignal (n);
    // A real signal of n samples has n / 2 + 1 distinct bins, from DC to Nyquist: 33 for n = 64.
    std::vector<float> real (n / 2 + 1), imaginary (n / 2 + 1);
    for (auto _ : state)
    {
        fft.fft (input.data(), real.data(), imaginary.data());
        benchmark::DoNotOptimize (real.data());
        benchmark::ClobberMemory();
    }
}

void splitInverse (benchmark::State& state)
{
    const auto n = static_cast<unsigned long> (state.range (0));
    Vantor::OouraFFTProcessor fft (n);
    const auto input = testSignal (n);
    std::vector<float> real (n / 2 + 1), imaginary (n / 2 + 1), output (n);
    // The spectrum is made once, outside the loop, so that only the inverse is timed.
    fft.fft (input.data(), real.data(), imaginary.data());
    for (auto _ : state)
    {
        fft.ifft (output.data(), real.data(), imaginary.data());
        benchmark::DoNotOptimize (output.data());
        benchmark::ClobberMemory();
    }
}

// The tuner's use: interleaved, in place, double.
void interleavedInPlaceDouble (benchmark::State& state)
{
    const auto n = static_cast<unsigned long> (state.range (0));
    Vantor::OouraFFTProcessor fft (n);
    const auto signal = testSignal (n);
    // Room for n / 2 + 1 interleaved complex values: 66 doubles for n = 64.
    std::vector<double> data (n + 2);
    for (auto _ : state)
    {
        // The transform overwrites its input, so the signal is restored each time; this copy, with
        // its float to double conversion, is included in the result.
        std::copy (signal.begin(), signal.end(), data.begin());
        fft.fft (data.data());
        benchmark::DoNotOptimize (data.data());
        benchmark::ClobberMemory();
    }
}
} // namespace

BENCHMARK (splitForward)->RangeMultiplier (2)->Range (64, 8192);
BENCHMARK (splitInverse)->RangeMultiplier (2)->Range (64, 8192);
BENCHMARK (interleavedInPlaceDouble)->RangeMultiplier (2)->Range (64, 8192);
