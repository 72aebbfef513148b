#pragma once

#include "vantor_dsp/fft/BaseFFTProcessor.h"
#include "vantor_dsp/fft/FFTPlans.h"

#include <cstdint>

namespace Vantor
{

/** The real-input FFT of the DSP library, for power-of-two lengths 2 to 65536.

    Layouts and scaling as described in BaseFFTProcessor. Every transform runs in double precision on
    the object's own buffers (float overloads convert on the way in and out); only initialize
    allocates. One object serves one thread at a time. A length that is not a supported power of two
    leaves the object unsized (size 0), and the transforms of an unsized object do nothing.

    The transforms execute the process-wide plans of FFTPlans; building the first object prepares
    them if the application has not done so at start-up. */
class OouraFFTProcessor : public BaseFFTProcessor
{
public:
    OouraFFTProcessor();
    explicit OouraFFTProcessor (unsigned long size);
    ~OouraFFTProcessor() override;

    OouraFFTProcessor (const OouraFFTProcessor&) = delete;
    OouraFFTProcessor& operator= (const OouraFFTProcessor&) = delete;

    /** Sizes the object for length n. The current length returns at once and keeps the buffers;
        any other length releases them first. */
    void initialize (unsigned long size) override;

    /** The transform length, 0 while unsized. */
    std::uint64_t getSize() const noexcept { return size; }

    void fft (float* data) noexcept override;
    void fft (const float* input, float* output) noexcept override;
    void fft (const float* input, float* real, float* imaginary) noexcept override;
    void ifft (float* output, const float* real, const float* imaginary) noexcept override;

    void fft (double* data) noexcept override;
    void fft (const double* input, double* output) noexcept override;
    void fft (const double* input, double* real, double* imaginary) noexcept override;
    void ifft (double* output, const double* real, const double* imaginary) noexcept override;

    /** Inverse, interleaved, in place: reads n + 2 values (slots 1 and n + 1 ignored), writes n samples. */
    void ifft (float* data) noexcept;
    /** Inverse, interleaved: n + 2 values in (slots 1 and n + 1 ignored), n samples out. */
    void ifft (float* output, const float* input) noexcept;
    void ifft (double* data) noexcept;

private:
    template <typename Sample>
    void forwardInterleaved (const Sample* input, Sample* output) noexcept;
    template <typename Sample>
    void forwardSplit (const Sample* input, Sample* real, Sample* imaginary) noexcept;
    template <typename Sample>
    void inverseInterleaved (Sample* output, const Sample* input) noexcept;
    template <typename Sample>
    void inverseSplit (Sample* output, const Sample* real, const Sample* imaginary) noexcept;
    template <typename Sample>
    void runInverse (Sample* output) noexcept;

    void release() noexcept;

    std::uint64_t size = 0;
    const FFTPlans::Entry* plans = nullptr;
    double* samples = nullptr;  // n real samples
    double* spectrum = nullptr; // n/2 + 1 (real, imaginary) pairs in the usual sign convention
    float inverseScale = 0.0f;  // 1/n (exact for powers of two)
};

} // namespace Vantor
