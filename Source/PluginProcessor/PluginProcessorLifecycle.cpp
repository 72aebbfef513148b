// The processor's rate, block-size and memory-reset hooks: every module in one order (tuner, gates, delays, reverbs,
// amp chains, cabinet stages, equalisers), then the processor's own buffers and meters.

#include "PluginProcessor/Oversampling.h"
#include "PluginProcessor/PluginProcessor.h"

#include <cmath>

void TessivarAudioProcessor::onSampleRateChange (float sampleRate)
{
    if (!std::isfinite (sampleRate) || sampleRate <= 0.0f)
        return; // no usable rate: the modules keep the one they have

    const int factorA = Oversampling::factorForRate (static_cast<double> (sampleRate), ampChainA.getMaximumFactor());
    const int factorB = Oversampling::factorForRate (static_cast<double> (sampleRate), ampChainB.getMaximumFactor());

    tuner.setSampleRate (sampleRate);
    noiseGateLeft.setSampleRate (sampleRate);
    noiseGateRight.setSampleRate (sampleRate);
    preDelayLeft.setSampleRate (sampleRate);
    preDelayRight.setSampleRate (sampleRate);
    postDelay.setSampleRate (sampleRate);
    preReverbLeft.setSampleRate (sampleRate);
    preReverbRight.setSampleRate (sampleRate);
    postReverb.setSampleRate (sampleRate);

    // The factor first, so that the hosted amp simulators end at rate x factor whatever changed.
    ampChainA.setOversamplingFactor (factorA);
    ampChainA.setSampleRate (sampleRate);
    ampChainB.setOversamplingFactor (factorB);
    ampChainB.setSampleRate (sampleRate);

    cabSimA.setSampleRate (sampleRate);
    cabSimB.setSampleRate (sampleRate);

    // The equalisers store the rate and run their hook whether or not it changed.
    equalizerLeft.setSampleRate (sampleRate);
    equalizerRight.setSampleRate (sampleRate);

    // The meters keep their 200 ms release at the new rate.
    for (auto* meter : { &inputMeterLeft, &inputMeterRight, &outputMeterLeft, &outputMeterRight })
        meter->setSampleRate (sampleRate);
}

void TessivarAudioProcessor::onBlockSizeChange (int blockSize)
{
    if (blockSize >= 1)
    {
        tuner.setBlockSize (blockSize);
        noiseGateLeft.setBlockSize (blockSize);
        noiseGateRight.setBlockSize (blockSize);
        preDelayLeft.setBlockSize (blockSize);
        preDelayRight.setBlockSize (blockSize);
        postDelay.setBlockSize (blockSize);
        preReverbLeft.setBlockSize (blockSize);
        preReverbRight.setBlockSize (blockSize);
        postReverb.setBlockSize (blockSize);
        ampChainA.setBlockSize (blockSize);
        ampChainB.setBlockSize (blockSize);
        cabSimA.setBlockSize (blockSize);
        cabSimB.setBlockSize (blockSize);
    }

    equalizerLeft.setBlockSize (blockSize);
    equalizerRight.setBlockSize (blockSize);
    mixerBuffers.setBlockSize (blockSize);
}

void TessivarAudioProcessor::onMemoryReset()
{
    inputPeakHolder.clear();

    tuner.resetMemory();
    noiseGateLeft.resetMemory();
    noiseGateRight.resetMemory();
    preDelayLeft.resetMemory();
    preDelayRight.resetMemory();
    postDelay.resetMemory();
    preReverbLeft.resetMemory();
    preReverbRight.resetMemory();
    postReverb.resetMemory();
    ampChainA.resetMemory();
    ampChainB.resetMemory();
    cabSimA.resetMemory();
    cabSimB.resetMemory();
    equalizerLeft.resetMemory();
    equalizerRight.resetMemory();

    inputMeterLeft.resetMemory();
    inputMeterRight.resetMemory();
    outputMeterLeft.resetMemory();
    outputMeterRight.resetMemory();
}
