/*
 * Runs real FFTs of one chosen length in float or double through shared double-precision plans.
 * Each transform copies its input into the object's own buffers, executes the plan there and
 * converts the result into the caller's layout, so two threads must not transform on one object at
 * once. A length has to be set with initialize() first; while there are no plans, the transforms
 * return and leave the output as it was.
 */
#include "vantor_dsp/fft/OouraFFTProcessor.h"

namespace Vantor
{

OouraFFTProcessor::OouraFFTProcessor()
{
    // Makes the shared plans exist at construction, so that sizing an object later only looks them
    // up.
    FFTPlans::prepareForObject();
}

OouraFFTProcessor::OouraFFTProcessor (unsigned long newSize) : OouraFFTProcessor()
{
    initialize (newSize);
}

OouraFFTProcessor::~OouraFFTProcessor()
{
    release();
}

// Back to the unsized state. Clearing the pointers lets this run again, as the destructor does
// after a failed initialize().
void OouraFFTProcessor::release() noexcept
{
    FFTPlans::release (samples);
    FFTPlans::release (spectrum);
    samples = nullptr;
    spectrum = nullptr;
    plans = nullptr;
    size = 0;
    inverseScale = 0.0f;
}

void OouraFFTProcessor::initialize (unsigned long newSize)
{
    // The current length keeps its buffers, so repeating a call costs no allocation.
    if (newSize == size)
        return;

    // Released before the lookup, so an unsupported length leaves the object unsized rather than
    // at its old length.
    release();

    const FFTPlans::Entry* entry = FFTPlans::find (newSize);
    if (entry == nullptr)
        return;

    samples = FFTPlans::allocate (newSize);
    // n / 2 + 1 complex bins take n + 2 doubles: for n = 8, 5 bins in 10 slots.
    spectrum = FFTPlans::allocate (newSize + 2);
    if (samples == nullptr || spectrum == nullptr)
    {
        // One of the two allocations may have succeeded; this frees it.
        release();
        return;
    }

    // Set only once both buffers exist, because the transforms take non-null plans as the sign
    // that they may run.
    plans = entry;
    size = newSize;
    inverseScale = 1.0f / static_cast<float> (newSize);
}

template <typename Sample>
void OouraFFTProcessor::forwardInterleaved (const Sample* input, Sample* output) noexcept
{
    if (plans == nullptr)
        return;

    const std::uint64_t n = size;
    // All input is read before any output is written, which is what lets input and output be the
    // same array.
    for (std::uint64_t i = 0; i < n; ++i)
        samples[i] = static_cast<double> (input[i]);

    FFTPlans::executeForward (*plans, samples, spectrum);

    // The interleaved layout holds the conjugate spectrum; DC and Nyquist are real.
    output[0] = static_cast<Sample> (spectrum[0]);
    output[1] = 0;
    // Bins 1 to n / 2 - 1, two slots each: for n = 8, i = 2, 4, 6. For n = 2 the loop is empty and
    // only the two real bins remain.
    for (std::uint64_t i = 2; i < n; i += 2)
    {
        output[i] = static_cast<Sample> (spectrum[i]);
        output[i + 1] = static_cast<Sample> (-spectrum[i + 1]);
    }
    output[n] = static_cast<Sample> (spectrum[n]);
    output[n + 1] = 0;
}

template <typename Sample>
void OouraFFTProcessor::forwardSplit (const Sample* input, Sample* real, Sample* imaginary) noexcept
{
    if (plans == nullptr)
        return;

    const std::uint64_t n = size;
    for (std::uint64_t i = 0; i < n; ++i)
        samples[i] = static_cast<double> (input[i]);

    FFTPlans::executeForward (*plans, samples, spectrum);

    const std::uint64_t half = n / 2;
    for (std::uint64_t k = 1; k < half; ++k)
    {
        real[k] = static_cast<Sample> (spectrum[2 * k]);
        // No sign change here: the split layout uses the plan's own convention.
        imaginary[k] = static_cast<Sample> (spectrum[2 * k + 1]);
    }
    real[0] = static_cast<Sample> (spectrum[0]);
    imaginary[0] = 0;
    real[half] = static_cast<Sample> (spectrum[n]);
    imaginary[half] = 0;
}

template <typename Sample>
void OouraFFTProcessor::runInverse (Sample* output) noexcept
{
    // Destroys the spectrum buffer, so the callers refill it completely each time. They have also
    // checked that the plans exist.
    FFTPlans::executeInverse (*plans, spectrum, samples);

    // The length is a power of two, so 1 / n is exact even as a float and widening it adds no
    // error.
    const double scale = inverseScale;
    for (std::uint64_t i = 0; i < size; ++i)
        output[i] = static_cast<Sample> (samples[i] * scale);
}

template <typename Sample>
void OouraFFTProcessor::inverseInterleaved (Sample* output, const Sample* input) noexcept
{
    if (plans == nullptr)
        return;

    // Back to the usual sign convention: Y[k] = in[2k] - i in[2k + 1]; DC and Nyquist stay real.
    const std::uint64_t n = size;
    spectrum[0] = static_cast<double> (input[0]);
    spectrum[1] = 0.0;
    for (std::uint64_t i = 2; i < n; i += 2)
    {
        spectrum[i] = static_cast<double> (input[i]);
        spectrum[i + 1] = -static_cast<double> (input[i + 1]);
    }
    spectrum[n] = static_cast<double> (input[n]);
    spectrum[n + 1] = 0.0;

    runInverse (output);
}

template <typename Sample>
void OouraFFTProcessor::inverseSplit (Sample* output, const Sample* real, const Sample* imaginary) noexcept
{
    if (plans == nullptr)
        return;

    const std::uint64_t half = size / 2;
    for (std::uint64_t k = 1; k < half; ++k)
    {
        spectrum[2 * k] = static_cast<double> (real[k]);
        spectrum[2 * k + 1] = static_cast<double> (imaginary[k]);
    }
    spectrum[0] = static_cast<double> (real[0]);
    spectrum[1] = 0.0;
    // Bin n / 2 has its real part in slot 2 (n / 2) = n.
    spectrum[size] = static_cast<double> (real[half]);
    spectrum[size + 1] = 0.0;

    runInverse (output);
}

void OouraFFTProcessor::fft (float* data) noexcept
{
    forwardInterleaved<float> (data, data);
}
void OouraFFTProcessor::fft (const float* input, float* output) noexcept
{
    forwardInterleaved (input, output);
}
void OouraFFTProcessor::fft (const float* input, float* real, float* imaginary) noexcept
{
    forwardSplit (input, real, imaginary);
}
void OouraFFTProcessor::ifft (float* output, const float* real, const float* imaginary) noexcept
{
    inverseSplit (output, real, imaginary);
}

void OouraFFTProcessor::fft (double* data) noexcept
{
    forwardInterleaved<double> (data, data);
}
void OouraFFTProcessor::fft (const double* input, double* output) noexcept
{
    forwardInterleaved (input, output);
}
void OouraFFTProcessor::fft (const double* input, double* real, double* imaginary) noexcept
{
    forwardSplit (input, real, imaginary);
}
void OouraFFTProcessor::ifft (double* output, const double* real, const double* imaginary) noexcept
{
    inverseSplit (output, real, imaginary);
}

// In place, data must hold n + 2 values on entry; only the first n are overwritten with samples.
void OouraFFTProcessor::ifft (float* data) noexcept
{
    inverseInterleaved<float> (data, data);
}
void OouraFFTProcessor::ifft (float* output, const float* input) noexcept
{
    inverseInterleaved (output, input);
}
void OouraFFTProcessor::ifft (double* data) noexcept
{
    inverseInterleaved<double> (data, data);
}

} // namespace Vantor
