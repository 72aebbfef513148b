/*
 * Turns the mirror processor's whole chain into plain convolution kernels. A unit impulse is
 * rendered through it once in mono and once in stereo; the mono response is published to kernels 0
 * and 1, the stereo left and right responses to 2 and 3. setBlockSize republishes the kernels for
 * a new size and keeps that size for the responses installed later.
 */
#include "vantor_dsp/cabinet/Daziv.h"
#include "vantor_dsp/convolution/FFTConvolverHandOver.h"

#include <algorithm>

namespace Vantor
{

namespace
{
constexpr float consolidatorConstructionRate = 44100.0f; // Hz
} // namespace

Daziv::Consolidator::Consolidator() : mirror (consolidatorConstructionRate)
{
    // With the crossfade off, a render holds one settled delay time instead of a fade between two.
    mirror.forBothChannels ([] (IRCabinetProcessor& channel) { channel.getDelay().setCrossfadeEnabled (false); });
}

void Daziv::Consolidator::setBlockSize (int newBlockSize)
{
    if (newBlockSize == blockSize || newBlockSize < 1)
        return;
    for (auto& kernel : kernels)
    {
        auto writer = kernel.write();
        FFTConvolverHandOver::publishBlockSize (writer, newBlockSize);
    }
    blockSize = newBlockSize;
}

void Daziv::Consolidator::consolidate()
{
    mirror.setBlockSize (renderLength);

    std::vector<float> impulse (static_cast<std::size_t> (renderLength), 0.0f);
    impulse[0] = 1.0f;

    std::vector<float> response (static_cast<std::size_t> (renderLength));
    mirror.resetMemory();
    mirror.processMono (impulse.data(), response.data(), renderLength);
    install (kernels[0], response);
    install (kernels[1], response);

    std::vector<float> right (static_cast<std::size_t> (renderLength));
    // Clears the state left by the mono render, whose tail would otherwise add to the stereo
    // response.
    mirror.resetMemory();
    mirror.processStereo (impulse.data(), impulse.data(), response.data(), right.data(), renderLength);
    install (kernels[2], response);
    install (kernels[3], right);
}

void Daziv::Consolidator::install (ConcurrentObject<FFTConvolver>& kernel, const std::vector<float>& response)
{
    auto writer = kernel.write();
    if (std::all_of (response.begin(), response.end(), [] (float sample) { return sample == 0.0f; }))
    {
        // A silent response has no taps worth keeping, so the ready-made zero kernel replaces it,
        // with a trim threshold of 0.
        FFTConvolverHandOver::publishKernel (writer, FFTConvolver::zero, FFTConvolver::neutralLength, 0.0f,
                                             FFTConvolver::neutralLength);
        return;
    }
    FFTConvolverHandOver::publishKernel (writer, response.data(), static_cast<int> (response.size()),
                                         FFTConvolverHandOver::trimThreshold, blockSize);
}

} // namespace Vantor
