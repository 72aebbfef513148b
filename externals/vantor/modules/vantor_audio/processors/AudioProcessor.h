#pragma once

#include "vantor_audio/processors/AudioComponent.h"

#include <atomic>
#include <cstdint>

namespace Vantor
{

/** The frame of every processing module: a fixed number of input and output channels, a routing
    (how the inputs map to the outputs) and a processing mode (normal, bypass, mute or one of two
    temporary transitions that end by switching to another mode).

    Blocks enter through one entry point per routing, in float and in double samples. Each entry
    forwards the block to the handler that the current modes select: a concrete processor overrides
    only the normal handlers (onProcessMono and its siblings) of the routings and the sample type it
    supports; bypass, mute and the two transitions are supplied here for every routing.

    The choice of handlers is made when a mode or the routing changes, not per block. The master
    mode, the own mode, the routing and the handler selection that follows from them are published
    together as one atomic word; every entry reads it once, so one call runs wholly with one
    selection even while the modes change on another thread or a transition ends inside the call.
    Every normal handler must accept an output that is the same buffer as its input. */
class AudioProcessor : public AudioComponent
{
public:
    struct RoutingMode
    {
        /** 1 and 2 read one input and write two outputs, 3 and 4 read and write two; the difference
            (two independent results or a stereo image) is the concrete processor's. */
        enum Value : int
        {
            Mono = 0,
            MonoToDualMono = 1,
            MonoToStereo = 2,
            Stereo = 3,
            StereoToDualMono = 4
        };
    };

    struct ProcessingMode
    {
        enum Value : int
        {
            Normal = 10,            ///< as master mode: no override
            Bypass = 11,            ///< inputs copied to outputs
            Mute = 12,              ///< outputs zeroed
            TemporaryPostMute = 13, ///< run on the input, output silence, then switch to the next mode
            TemporaryTail = 14      ///< dry input plus the response to silence, then the next mode
        };
    };

    AudioProcessor (int numInputs, int numOutputs, float initialSampleRate);
    ~AudioProcessor() override = default;

    /** Rescales the transition length to the rate (on every call, also a refused one), then
        changes the rate as AudioComponent::setSampleRate does. */
    void setSampleRate (float rate) override;

    //==============================================================================
    // Entry points. An entry with fewer than one sample does nothing.

    /** One pointer per channel; the routing's multichannel handler feeds the per-routing entry. */
    virtual void processMultichannel (float** inputs, float** outputs, int numInputs, int numOutputs, int numSamples);
    virtual void processMono (float* input, float* output, int numSamples);
    virtual void processMonoToDualMono (float* input, float* outputLeft, float* outputRight, int numSamples);
    virtual void processMonoToStereo (float* input, float* outputLeft, float* outputRight, int numSamples);
    virtual void processStereo (float* inputLeft, float* inputRight, float* outputLeft, float* outputRight,
                                int numSamples);
    virtual void processStereoToDualMono (float* inputLeft, float* inputRight, float* outputLeft, float* outputRight,
                                          int numSamples);

    virtual void processMultichannel (double** inputs, double** outputs, int numInputs, int numOutputs, int numSamples);
    virtual void processMono (double* input, double* output, int numSamples);
    virtual void processMonoToDualMono (double* input, double* outputLeft, double* outputRight, int numSamples);
    virtual void processMonoToStereo (double* input, double* outputLeft, double* outputRight, int numSamples);
    virtual void processStereo (double* inputLeft, double* inputRight, double* outputLeft, double* outputRight,
                                int numSamples);
    virtual void processStereoToDualMono (double* inputLeft, double* inputRight, double* outputLeft,
                                          double* outputRight, int numSamples);

    /** Whether the channel counts serve a routing; the entry points do not ask. */
    virtual bool isRoutingModeSupported (RoutingMode::Value routing) const;

    /** In samples: the bypass latency when the master or the own mode is Bypass, else the normal one. */
    virtual float getLatency() const;
    virtual float onLatencyRequested() const;
    virtual float onLatencyRequestedWhenBypassed() const;

    /** Called from block processing when the tempo is set per block
        (audio thread: must not allocate or lock). */
    virtual void onBpmChange (float newBpm);
    virtual void onMasterProcessingModeAboutToChange (ProcessingMode::Value newMode, bool immediate);
    virtual void onMasterProcessingModeChange (ProcessingMode::Value newMode);

    /** Runs while the old mode and handlers are still in place; inside a process call when a
        temporary transition ends (audio thread: must not allocate or lock). */
    virtual void onProcessingModeAboutToChange (ProcessingMode::Value newMode);
    /** Also inside a process call when a temporary transition ends
        (audio thread: must not allocate or lock). */
    virtual void onProcessingModeChange (ProcessingMode::Value newMode);
    /** Also inside a process call when a temporary transition ends
        (audio thread: must not allocate or lock). */
    virtual void onRoutingModeChange (RoutingMode::Value newRouting);
    virtual void onNumInputChannelsChange (int count);
    virtual void onNumOutputChannelsChange (int count);

    //==============================================================================
    /** Stores a tempo that differs from the current one (a NaN always differs) and calls onBpmChange. */
    void setBpm (float newBpm);

    /** An owner's override of the own mode; Normal removes it. When immediate is false and the own
        mode is a running transition, the handlers change when the transition ends. */
    void setMasterProcessingMode (ProcessingMode::Value mode, bool immediate);

    /** The processor's own mode. */
    void setProcessingMode (ProcessingMode::Value mode);

    /** Length of the transitions in ms at the current rate, and the own mode taken at their end;
        no mode or handler changes here. */
    void setTemporaryProcessingModeSettings (float lengthMs, ProcessingMode::Value nextMode, bool restartCounter);

    /** Stores the routing; while the own mode is Bypass or Mute its notification waits for the next
        refresh of the handlers. A routing outside 0-4 makes the multichannel entry output silence. */
    void setRoutingMode (RoutingMode::Value routing);

    /** Selects the handlers of the effective mode (the master mode unless it is Normal, else the own
        mode) and, outside Bypass and Mute, re-applies the routing with its notification. */
    void refreshProcessingMode();

    ProcessingMode::Value getMasterProcessingMode() const noexcept;
    ProcessingMode::Value getProcessingMode() const noexcept;
    RoutingMode::Value getRoutingMode() const noexcept;
    int getNumInputChannels() const noexcept { return numInputChannels; }
    int getNumOutputChannels() const noexcept { return numOutputChannels; }
    float getBpm() const noexcept { return bpm; }
    int getTemporarySampleCounter() const noexcept;
    ProcessingMode::Value getTemporaryNextMode() const noexcept;
    int getTemporaryLength() const noexcept;
    float getTemporaryLengthSampleRate() const noexcept { return temporaryLengthSampleRate; }
    int getMonoInputChannel() const noexcept { return monoInputChannel; }
    int getMonoOutputChannel() const noexcept { return monoOutputChannel; }

protected:
    //==============================================================================
    // Normal handlers: what a concrete processor overrides. The defaults of the one-input,
    // two-output routings run onProcessMono into the left output and copy it to the right one;
    // the others leave the outputs as they are. Every handler below runs on the audio thread
    // (audio thread: must not allocate or lock).
    virtual void onProcessMono (float* input, float* output, int numSamples);
    virtual void onProcessMonoToStereo (float* input, float* outputLeft, float* outputRight, int numSamples);
    virtual void onProcessMonoToDualMono (float* input, float* outputLeft, float* outputRight, int numSamples);
    virtual void onProcessStereo (float* inputLeft, float* inputRight, float* outputLeft, float* outputRight,
                                  int numSamples);
    virtual void onProcessStereoToDualMono (float* inputLeft, float* inputRight, float* outputLeft, float* outputRight,
                                            int numSamples);

    virtual void onProcessMono (double* input, double* output, int numSamples);
    virtual void onProcessMonoToDualMono (double* input, double* outputLeft, double* outputRight, int numSamples);
    virtual void onProcessMonoToStereo (double* input, double* outputLeft, double* outputRight, int numSamples);
    virtual void onProcessStereo (double* inputLeft, double* inputRight, double* outputLeft, double* outputRight,
                                  int numSamples);
    virtual void onProcessStereoToDualMono (double* inputLeft, double* inputRight, double* outputLeft,
                                            double* outputRight, int numSamples);

    //==============================================================================
    // Mode handlers, float samples.
    virtual void onProcessMonoMute (float*, float*, int);
    virtual void onProcessMonoToDualMonoMute (float*, float*, float*, int);
    virtual void onProcessMonoToStereoMute (float*, float*, float*, int);
    virtual void onProcessStereoMute (float*, float*, float*, float*, int);
    virtual void onProcessStereoToDualMonoMute (float*, float*, float*, float*, int);

    virtual void onProcessMonoTemporaryPostMute (float*, float*, int);
    virtual void onProcessMonoToDualMonoTemporaryPostMute (float*, float*, float*, int);
    virtual void onProcessMonoToStereoTemporaryPostMute (float*, float*, float*, int);
    virtual void onProcessStereoTemporaryPostMute (float*, float*, float*, float*, int);
    virtual void onProcessStereoToDualMonoTemporaryPostMute (float*, float*, float*, float*, int);

    virtual void onProcessMonoTemporaryTail (float*, float*, int);
    virtual void onProcessMonoToDualMonoTemporaryTail (float*, float*, float*, int);
    virtual void onProcessMonoToStereoTemporaryTail (float*, float*, float*, int);
    virtual void onProcessStereoTemporaryTail (float*, float*, float*, float*, int);
    virtual void onProcessStereoToDualMonoTemporaryTail (float*, float*, float*, float*, int);

    virtual void onProcessMonoBypass (float*, float*, int);
    virtual void onProcessMonoToDualMonoBypass (float*, float*, float*, int);
    virtual void onProcessMonoToStereoBypass (float*, float*, float*, int);
    virtual void onProcessStereoBypass (float*, float*, float*, float*, int);
    virtual void onProcessStereoToDualMonoBypass (float*, float*, float*, float*, int);

    // Mode handlers, double samples.
    virtual void onProcessMonoMute (double*, double*, int);
    virtual void onProcessMonoToDualMonoMute (double*, double*, double*, int);
    virtual void onProcessMonoToStereoMute (double*, double*, double*, int);
    virtual void onProcessStereoMute (double*, double*, double*, double*, int);
    virtual void onProcessStereoToDualMonoMute (double*, double*, double*, double*, int);

    virtual void onProcessMonoTemporaryPostMute (double*, double*, int);
    virtual void onProcessMonoToDualMonoTemporaryPostMute (double*, double*, double*, int);
    virtual void onProcessMonoToStereoTemporaryPostMute (double*, double*, double*, int);
    virtual void onProcessStereoTemporaryPostMute (double*, double*, double*, double*, int);
    virtual void onProcessStereoToDualMonoTemporaryPostMute (double*, double*, double*, double*, int);

    virtual void onProcessMonoTemporaryTail (double*, double*, int);
    virtual void onProcessMonoToDualMonoTemporaryTail (double*, double*, double*, int);
    virtual void onProcessMonoToStereoTemporaryTail (double*, double*, double*, int);
    virtual void onProcessStereoTemporaryTail (double*, double*, double*, double*, int);
    virtual void onProcessStereoToDualMonoTemporaryTail (double*, double*, double*, double*, int);

    virtual void onProcessMonoBypass (double*, double*, int);
    virtual void onProcessMonoToDualMonoBypass (double*, double*, double*, int);
    virtual void onProcessMonoToStereoBypass (double*, double*, double*, int);
    virtual void onProcessStereoBypass (double*, double*, double*, double*, int);
    virtual void onProcessStereoToDualMonoBypass (double*, double*, double*, double*, int);

    //==============================================================================
    // Multichannel handlers. The routing handlers call the per-routing entry of their routing; they
    // output silence when the caller passes fewer channels than the routing addresses.
    void onProcessMultichannelMono (float** inputs, float** outputs, int numInputs, int numOutputs, int numSamples);
    void onProcessMultichannelMonoToDualMono (float**, float**, int, int, int);
    void onProcessMultichannelMonoToStereo (float**, float**, int, int, int);
    void onProcessMultichannelStereo (float**, float**, int, int, int);
    void onProcessMultichannelStereoToDualMono (float**, float**, int, int, int);
    void onProcessMultichannelBypass (float**, float**, int, int, int);
    void onProcessMultichannelMute (float**, float**, int, int, int);

    void onProcessMultichannelMono (double**, double**, int, int, int);
    void onProcessMultichannelMonoToDualMono (double**, double**, int, int, int);
    void onProcessMultichannelMonoToStereo (double**, double**, int, int, int);
    void onProcessMultichannelStereo (double**, double**, int, int, int);
    void onProcessMultichannelStereoToDualMono (double**, double**, int, int, int);
    void onProcessMultichannelBypass (double**, double**, int, int, int);
    void onProcessMultichannelMute (double**, double**, int, int, int);

    //==============================================================================
    /** The handlers one process call runs: which group of per-routing handlers (normal, bypass,
        mute, post-mute, tail) and which multichannel handler. */
    struct HandlerSelection
    {
        std::uint8_t group;
        std::uint8_t multichannel;
    };

    /** One snapshot of the published handlers. */
    HandlerSelection getHandlerSelection() const noexcept;

    /** Run the per-routing handler of a snapshot: what the entries of the processor's own sample
        type do after reading the snapshot. */
    void dispatchMono (HandlerSelection, float*, float*, int);
    void dispatchMonoToDualMono (HandlerSelection, float*, float*, float*, int);
    void dispatchMonoToStereo (HandlerSelection, float*, float*, float*, int);
    void dispatchStereo (HandlerSelection, float*, float*, float*, float*, int);
    void dispatchStereoToDualMono (HandlerSelection, float*, float*, float*, float*, int);
    void dispatchMono (HandlerSelection, double*, double*, int);
    void dispatchMonoToDualMono (HandlerSelection, double*, double*, double*, int);
    void dispatchMonoToStereo (HandlerSelection, double*, double*, double*, int);
    void dispatchStereo (HandlerSelection, double*, double*, double*, double*, int);
    void dispatchStereoToDualMono (HandlerSelection, double*, double*, double*, double*, int);

    /** The end of a block of a temporary transition: advances the count and, when it reaches the
        length and the own mode differs from the next mode, switches the own mode. */
    void completeTemporaryTransition (int numSamples);

    const int numInputChannels;
    const int numOutputChannels;

private:
    struct Modes;

    template <typename Change>
    Modes updateModes (Change&& change);
    bool selectHandlers (Modes& modes);
    void changeOwnMode (int mode);
    void rescaleTemporaryLength (float rate);

    template <typename T, typename Handler>
    void runPostMute (Handler normal, T* input, T* output, int numSamples);
    template <typename T, typename Handler>
    void runPostMute (Handler normal, T* input, T* outputLeft, T* outputRight, int numSamples);
    template <typename T, typename Handler>
    void runPostMute (Handler normal, T* inputLeft, T* inputRight, T* outputLeft, T* outputRight, int numSamples);
    template <typename T, typename Handler>
    void runTail (Handler normal, T* input, T* output, int numSamples);
    template <typename T, typename Handler>
    void runTail (Handler normal, T* input, T* outputLeft, T* outputRight, int numSamples);
    template <typename T, typename Handler>
    void runTail (Handler normal, T* inputLeft, T* inputRight, T* outputLeft, T* outputRight, int numSamples);

    template <typename T>
    void dispatchMultichannel (T** inputs, T** outputs, int numInputs, int numOutputs, int numSamples);

    /** Master mode, own mode, routing (16 bits each) and the handler selection, packed. */
    std::atomic<std::uint64_t> modeWord;

    float bpm = 120.0f;
    std::atomic<int> temporarySampleCounter{ 0 };
    std::atomic<int> temporaryNextMode{ ProcessingMode::Normal };
    std::atomic<int> temporaryLength;
    float temporaryLengthSampleRate;

    // The length and the rate it was computed at from a duration: every rate change rescales from
    // these, so a length never drifts by repeated rounding. Atomic like the length itself, since
    // the settings may come from the audio thread (MIDI) as well as from the message thread.
    std::atomic<int> temporaryBaseLength;
    std::atomic<float> temporaryBaseSampleRate;

    int monoInputChannel = 0;
    int monoOutputChannel = 0;
};

} // namespace Vantor
