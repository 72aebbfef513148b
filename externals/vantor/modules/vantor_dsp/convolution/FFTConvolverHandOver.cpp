#include "vantor_dsp/convolution/FFTConvolverHandOver.h"

namespace Vantor
{

bool FFTConvolverHandOver::publishKernel (HandOver::Writer& writer, const float* kernel, int length, float threshold,
                                          int blockSize)
{
    if (kernel == nullptr || length < 1)
        return false;

    // The trimmed length is what a temporary convolver loaded at the threshold would keep; the
    // spare then takes exactly those taps without a second trim.
    const int kept = FFTConvolver::getTrimmedLength (kernel, length, threshold);
    const int partition = blockSize > keepBlockSize ? blockSize : writer.getLatest().getBlockSize();

    FFTConvolver& spare = writer.getSpare();
    if (!spare.setKernelAndBlockSize (kernel, kept, partition, 0.0f))
        return false;

    spare.clearOverlap();
    writer.publish();
    return true;
}

bool FFTConvolverHandOver::publishBlockSize (HandOver::Writer& writer, int blockSize)
{
    if (blockSize < 1)
        return false;

    const FFTConvolver& latest = writer.getLatest();
    return publishKernel (writer, latest.getKernel(), latest.getKernelLength(), trimThreshold, blockSize);
}

} // namespace Vantor
