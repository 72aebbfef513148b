#pragma once

namespace Vantor
{

/** The interface of a real-input FFT of power-of-two length n.

    Two spectrum layouts:
    - interleaved (n + 2 values): bin k in slots 2k (real) and 2k + 1 (imaginary) for k = 0 .. n/2,
      with the conjugate sign convention: slot 2k + 1 holds +sum x[j] sin (2 pi j k / n). The
      imaginary slots of bins 0 and n/2 (slots 1 and n + 1) are zero.
    - split (two arrays of n/2 + 1 values): X[k] = sum x[j] e^(-2 pi i j k / n), the usual
      convention; imaginary[0] and imaginary[n/2] are zero.

    Forward transforms are unscaled; inverse transforms divide by n, so forward then inverse returns
    the input. Note the argument orders: forward (input, output...), inverse (output, input...). */
class BaseFFTProcessor
{
public:
    virtual ~BaseFFTProcessor() = default;

    /** Sets the transform length n; a length the processor cannot serve leaves it unsized. */
    virtual void initialize (unsigned long size) = 0;

    /** Forward, interleaved, in place: reads n samples, writes n + 2 values. */
    virtual void fft (float* data) noexcept = 0;
    /** Forward, interleaved: n samples in, n + 2 values out. */
    virtual void fft (const float* input, float* output) noexcept = 0;
    /** Forward, split: n samples in, n/2 + 1 real and n/2 + 1 imaginary parts out. */
    virtual void fft (const float* input, float* real, float* imaginary) noexcept = 0;
    /** Inverse, split: n/2 + 1 real and imaginary parts in, n samples out. */
    virtual void ifft (float* output, const float* real, const float* imaginary) noexcept = 0;

    virtual void fft (double* data) noexcept = 0;
    virtual void fft (const double* input, double* output) noexcept = 0;
    virtual void fft (const double* input, double* real, double* imaginary) noexcept = 0;
    virtual void ifft (double* output, const double* real, const double* imaginary) noexcept = 0;
};

} // namespace Vantor
