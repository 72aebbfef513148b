#pragma once

#include "vantor_audio/processors/ProgrammableSpecializedAudioProcessor.h"
#include "vantor_core/memory/AutoPointer.h"
#include "vantor_dsp/crossfade/CrossfadeEngine.h"

namespace Vantor
{

/** A programmable processor that stands in for two copies of another one, so that parameters
    which re-render something heavy (a microphone position) are heard as a crossfade from the old
    copy to the re-rendered one.

    It mirrors the current copy's name, channel counts, rate, modes, parameters and metadata, and
    its owner drives it as it would drive that processor. Every framework hook reaches both copies,
    the current one first. A value change of a parameter declared crossfaded (normalised, as the
    framework stores it) is queued for the spare copy and faded to at the next block start, as in
    ProcessorCrossfader; every other change, and every metadata change, reaches both copies at
    once. The copies process through their public entries, so their own modes (bypass, mute)
    apply inside the crossfader.

    Threads: parameter changes from the message thread or the audio thread (MIDI), never waiting;
    the rest as for any processor of the framework. addCrossfadedParameter only before processing
    starts. */
template <typename T>
class SpecializedAudioProcessorCrossfader : public ProgrammableSpecializedAudioProcessor<T>
{
public:
    using Copy = ProgrammableSpecializedAudioProcessor<T>;
    using ParameterChange = CrossfadeQueue::ParameterChange;
    using ProcessingMode = AudioProcessor::ProcessingMode;
    using RoutingMode = AudioProcessor::RoutingMode;

    /** Takes both copies out of their holders. The processor gets the current copy's name,
        parameter count, channel counts, rate, modes, parameters and metadata, and every value
        reaches both copies once (the queue is still empty). Declare the crossfaded parameters
        afterwards. */
    SpecializedAudioProcessorCrossfader (AutoPointer<Copy> currentCopy, AutoPointer<Copy> spareCopy, float milliseconds,
                                         ScaleType curve)
        : Copy (currentCopy->getNumInputChannels(), currentCopy->getNumOutputChannels(), currentCopy->getSampleRate(),
                currentCopy->getName(), currentCopy->getNumParameters()),
          engine (currentCopy, spareCopy, milliseconds, curve)
    {
        const Copy& model = engine.getCurrentCopy();
        this->setMasterProcessingMode (model.getMasterProcessingMode(), true);
        this->setProcessingMode (model.getProcessingMode());
        this->setRoutingMode (model.getRoutingMode());

        for (int i = 0; i < model.getNumParameters(); ++i)
            this->registerParameter (i, model.getParameterName (i), model.getParameterDefaultValue (i),
                                     model.getParameterRange (i));
        for (const auto& entry : model.getMetadata())
            this->registerMetadata (entry.getKey(), entry.getValue().value);

        this->reloadProgram();
    }

    /** Deletes both copies. */
    ~SpecializedAudioProcessorCrossfader() override = default;

    /** Declares a parameter crossfaded; an index declared already is ignored. */
    void addCrossfadedParameter (int index) { engine.addCrossfadedParameter (index); }

    /** Whether a copy may fade in now (audio thread; lock-free, allocation-free). */
    using ReadyCheck = bool (*) (const Copy&) noexcept;

    /** A crossfade starts only once its spare copy passes the check (at the latest after five
        crossfade lengths); the current copy plays alone meanwhile. With fromNextBlock a change is
        checked from the next block start on, never at the one that made it. Before processing starts. */
    void setReadyCheck (ReadyCheck check, bool fromNextBlock = false) noexcept
    {
        engine.setReadyCheck (check, fromNextBlock);
    }
    bool isWaitingForSpareCopy() const noexcept { return engine.isWaitingForSpareCopy(); }

    Copy& getCurrentCopy() const noexcept { return engine.getCurrentCopy(); }
    Copy& getSpareCopy() const noexcept { return engine.getSpareCopy(); }

    bool isCrossfading() const noexcept { return engine.isCrossfading(); }
    int getLength() const noexcept { return engine.getLength(); }
    int getPosition() const noexcept { return engine.getPosition(); }
    int getScratchCapacity() const noexcept { return engine.getScratchCapacity(); }
    const CrossfadeQueue& getQueue() const noexcept { return engine.getQueue(); }

    //==============================================================================================
    using Copy::onBlockSizeChange;
    using Copy::onSampleRateChange;

    /** The same crossfade duration at the new rate (a running crossfade restarts), then the copies. */
    void onSampleRateChange (float rate) override { engine.setSampleRate (rate); }

    /** The copies first, then the scratch buffers. */
    void onBlockSizeChange (int size) override
    {
        engine.forBoth ([size] (Copy& copy) { copy.setBlockSize (size); });
        engine.growScratch (size);
    }

    void onMemoryReset() override { engine.resetMemory(); }

    bool isRoutingModeSupported (RoutingMode::Value routing) const override
    {
        return getCurrentCopy().isRoutingModeSupported (routing);
    }

    void onBpmChange (float bpm) override
    {
        engine.forBoth ([bpm] (Copy& copy) { copy.setBpm (bpm); });
    }

    void onMasterProcessingModeChange (ProcessingMode::Value mode) override
    {
        engine.forBoth ([mode] (Copy& copy) { copy.setMasterProcessingMode (mode, true); });
    }

    void onProcessingModeChange (ProcessingMode::Value mode) override
    {
        engine.forBoth ([mode] (Copy& copy) { copy.setProcessingMode (mode); });
    }

    void onRoutingModeChange (RoutingMode::Value routing) override
    {
        engine.forBoth ([routing] (Copy& copy) { copy.setRoutingMode (routing); });
    }

    /** A crossfaded parameter is queued for the next block start; any other goes to both copies. */
    void onParameterValueChange (int index, float value) override { engine.setParameter (index, value); }

    void onParameterDefaultValueChange (int index, float value) override
    {
        engine.forBoth ([index, value] (Copy& copy) { copy.setParameterDefaultValue (index, value); });
    }

    void onParameterRangeChange (int index, const Range<float>& range) override
    {
        engine.forBoth ([index, &range] (Copy& copy) { copy.setParameterRange (index, range); });
    }

    bool onParameterValueChangeRequested (int index, float value) override
    {
        return getCurrentCopy().isParameterValueChangeAllowed (index, value);
    }

    /** Never crossfaded; the copies' results are dropped. */
    void onMetadataValueChange (const String& name, const Variant& value) override
    {
        engine.forBoth ([&name, &value] (Copy& copy) { copy.setMetadataValue (name, value); });
    }

    Result onMetadataValueChangeRequested (const String& name, const Variant& value) override
    {
        return getCurrentCopy().isMetadataValueChangeAllowed (name, value);
    }

    void onCurrentParametersSetAsDefaultValue() override
    {
        engine.forBoth ([] (Copy& copy) { copy.setCurrentParametersAsDefaultValue(); });
    }

protected:
    using Copy::onProcessMono;
    using Copy::onProcessMonoToDualMono;
    using Copy::onProcessMonoToStereo;
    using Copy::onProcessStereo;
    using Copy::onProcessStereoToDualMono;

    void onProcessMono (T* input, T* output, int count) override
    {
        engine.processBlock ({ output }, count,
                             [input] (Copy& copy, int offset, int n, T* const* to)
                             { copy.processMono (input + offset, to[0], n); });
    }

    void onProcessMonoToStereo (T* input, T* outputLeft, T* outputRight, int count) override
    {
        engine.processBlock ({ outputLeft, outputRight }, count,
                             [input] (Copy& copy, int offset, int n, T* const* to)
                             { copy.processMonoToStereo (input + offset, to[0], to[1], n); });
    }

    void onProcessMonoToDualMono (T* input, T* outputLeft, T* outputRight, int count) override
    {
        engine.processBlock ({ outputLeft, outputRight }, count,
                             [input] (Copy& copy, int offset, int n, T* const* to)
                             { copy.processMonoToDualMono (input + offset, to[0], to[1], n); });
    }

    void onProcessStereo (T* inputLeft, T* inputRight, T* outputLeft, T* outputRight, int count) override
    {
        engine.processBlock ({ outputLeft, outputRight }, count,
                             [inputLeft, inputRight] (Copy& copy, int offset, int n, T* const* to)
                             { copy.processStereo (inputLeft + offset, inputRight + offset, to[0], to[1], n); });
    }

    void onProcessStereoToDualMono (T* inputLeft, T* inputRight, T* outputLeft, T* outputRight, int count) override
    {
        engine.processBlock (
            { outputLeft, outputRight }, count,
            [inputLeft, inputRight] (Copy& copy, int offset, int n, T* const* to)
            { copy.processStereoToDualMono (inputLeft + offset, inputRight + offset, to[0], to[1], n); });
    }

private:
    // Values are compared and applied normalised, as the framework stores them.
    struct Access
    {
        static float get (const Copy& copy, int index) { return copy.getParameterValue (index); }
        static void set (Copy& copy, int index, float value) { copy.setParameterValue (index, value); }
    };

    CrossfadeEngine<Copy, T, Access> engine;
};

extern template class SpecializedAudioProcessorCrossfader<float>;

} // namespace Vantor
