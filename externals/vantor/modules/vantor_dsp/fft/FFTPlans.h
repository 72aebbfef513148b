#pragma once

#include <cstddef>

namespace Vantor
{

/** The process-wide table of FFT plans behind OouraFFTProcessor.

    The planner underneath is not thread-safe, while FFT objects may be built on more than one
    thread off the audio thread (the message thread, a worker that prepares convolvers); the audio
    thread builds none, it only runs objects handed to it. So every plan is created once, for every
    power-of-two length from minimumSize to maximumSize, in a forward (real to complex) and an
    inverse (complex to real) direction, and is never destroyed. Afterwards plans are only looked
    up and executed, which is thread-safe: each FFT object runs a shared plan on its own buffers,
    allocated with allocate().

    prepare() builds the table under a one-time guard. The application calls it at start-up, before
    the audio device opens; the first FFT object built in the process calls it as well, so a
    process that forgets to prepare still works, only with the planning on that first thread.
    Nothing else in the process may use the FFTW planner while prepare() runs. */
class FFTPlans
{
public:
    FFTPlans() = delete;

    static constexpr unsigned long minimumSize = 2;
    static constexpr unsigned long maximumSize = 65536;

    /** A forward and an inverse plan for one length; opaque outside the implementation. */
    struct Entry;

    /** Creates every plan once per process; later calls return at once. Thread-safe. */
    static void prepare();

    /** What every FFT object's constructor calls: notes that an FFT object exists, then prepare(). */
    static void prepareForObject();

    /** True once the plans were made by a prepare() that ran before any FFT object was built; false while they do
        not exist and when the first FFT object had to make them. */
    static bool wasPreparedBeforeFirstObject() noexcept;

    /** True for the powers of two from minimumSize to maximumSize. */
    static bool isSupportedSize (unsigned long size) noexcept;

    /** The plans for a length, or null when the length is not supported. Prepares the table first. */
    static const Entry* find (unsigned long size);

    /** Real to complex, unscaled: real holds the entry's n samples, spectrum receives n / 2 + 1
        complex values as (real, imaginary) pairs, X[k] = sum x[j] e^(-2 pi i j k / n).
        Both arrays come from allocate() and must not overlap. */
    static void executeForward (const Entry& entry, double* real, double* spectrum) noexcept;

    /** Complex to real, unscaled (n times the signal); destroys the spectrum. The imaginary
        parts of the first and the last value must be zero. Arrays as for executeForward. */
    static void executeInverse (const Entry& entry, double* spectrum, double* real) noexcept;

    /** Buffers with the alignment the plans were made for; null when memory runs out. */
    static double* allocate (std::size_t count) noexcept;
    static void release (double* buffer) noexcept;
};

} // namespace Vantor
