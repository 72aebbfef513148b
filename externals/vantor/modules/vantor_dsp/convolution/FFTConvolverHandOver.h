#pragma once

#include "vantor_dsp/convolution/ConcurrentObject.h"
#include "vantor_dsp/convolution/FFTConvolver.h"

namespace Vantor
{

/** The writer's steps for a hand-over of convolvers (ConcurrentObject<FFTConvolver>), shared by
    every owner that installs impulse responses while audio runs.

    Each step loads the writer's spare convolver (kernel trimmed as setKernelAndBlockSize
    describes, running state cleared), which allocates and plans, and publishes it; the reader
    adopts it at its next block start. So the steps run off the audio thread, on the message
    thread or a worker, with the writer token taken by write() (or tryWrite() by a writer that
    must not wait); the audio thread only adopts. Debug builds refuse tryWrite() of convolvers on
    the audio thread.

    @code
    Vantor::ConcurrentObject<Vantor::FFTConvolver> convolvers; // dirac, block size 64

    // message thread: a new impulse response
    auto writer = convolvers.write();
    Vantor::FFTConvolverHandOver::publishKernel (writer, taps, numTaps, Vantor::FFTConvolverHandOver::trimThreshold);

    // audio thread, every block
    convolvers.adoptLatest();
    convolvers.getCurrent().process (buffer, buffer, numSamples);
    @endcode */
struct FFTConvolverHandOver
{
    using HandOver = ConcurrentObject<FFTConvolver>;

    FFTConvolverHandOver() = delete;

    /** The threshold below which trailing taps of a real impulse response are dropped. */
    static constexpr float trimThreshold = 1.0e-6f;
    /** Block-size argument: keep the partition of the latest published convolver. */
    static constexpr int keepBlockSize = 0;

    /** Publishes a convolver of the kernel, trimmed at |threshold| (0 trims nothing; never below
        64 taps), for blockSize (keepBlockSize or below: the latest convolver's partition). The
        kernel is copied. Returns false and publishes nothing for a null kernel or a length
        below 1. */
    static bool publishKernel (HandOver::Writer& writer, const float* kernel, int length, float threshold,
                               int blockSize = keepBlockSize);

    /** Publishes the latest kernel again, trimmed at trimThreshold, for a new block size (a
        partition change). Returns false for a block size below 1. */
    static bool publishBlockSize (HandOver::Writer& writer, int blockSize);
};

} // namespace Vantor
