#pragma once

#include "VantorLib/audio/AudioComponent.h"
#include "VantorLib/audio/TimeInfo.h"

#include <atomic>
#include <cstdint>

namespace VantorLib
{

/** Block processing of float or double samples in five routings plus a multichannel entry, in five processing
    modes.

    The current routing and mode are applied by re-pointing handler tables whenever one of them changes, so a
    processing call is one load and one indirect call. A subclass overrides the processing hooks (onProcessMono …)
    for the normal mode; the framework supplies bypass (inputs copied), mute (silence), temporary post-mute (the
    hook runs, the output is silent, for the temporary length) and temporary tail (the dry input plus the hook's
    response to silence, for the temporary length). When a temporary mode has lasted the temporary length the own
    mode moves to the follow-up mode.

    The effective mode is the master mode (set by an enclosing processor) unless that is Normal, in which case it
    is the own mode.

    Every buffer may be processed in place (an output equal to its input). Routings that address a second channel
    mute when the multichannel entry has too few channels. The modes, the routing, the tempo and the handler tables
    are atomic values: a mode or routing change on one thread while another processes never tears a handler, and
    each block runs entirely with the handlers of one mode. */
class AudioProcessor : public AudioComponent
{
public:
    struct ProcessingMode
    {
        enum Value : int32_t
        {
            Normal = 10,            ///< process (as master mode: the own mode applies)
            Bypass = 11,            ///< copy the inputs to the outputs
            Mute = 12,              ///< silence
            TemporaryPostMute = 13, ///< process, output silence, for the temporary length
            TemporaryTail = 14      ///< dry input plus the response to silence, for the temporary length
        };
    };

    struct RoutingMode
    {
        enum Value : int32_t
        {
            Mono = 0,            ///< one input, one output
            MonoToDualMono = 1,  ///< one input, two outputs
            MonoToStereo = 2,    ///< one input, two outputs
            Stereo = 3,          ///< two inputs, two outputs
            StereoToDualMono = 4 ///< two inputs, two outputs
        };
    };

    /** One side-chain input as its owner describes it; the library only keeps it. */
    struct SidechainBuffer
    {
        float* samples = nullptr;
        int32_t numSamples = -1;
        float sampleRate = -1.0f;
        bool isActive = false;
    };

    static constexpr int numSidechainInputs = 1;

    /** Normal mode, mono routing, 120 BPM, a temporary length of 250 ms with follow-up Normal. */
    AudioProcessor (int numInputs, int numOutputs, float initialSampleRate);
    ~AudioProcessor() override = default;

    /** Rescales the temporary length to the new rate (when the rate differs from the one it was computed at, also
        when the change is then refused), then the request/notify protocol of AudioComponent. */
    void setSampleRate (float newSampleRate) override;

    //==============================================================================
    virtual void processMultichannel (float** inputs, float** outputs, int numInputs, int numOutputs, int numSamples);
    virtual void processMono (float* in, float* out, int numSamples);
    virtual void processMonoToDualMono (float* in, float* out1, float* out2, int numSamples);
    virtual void processMonoToStereo (float* in, float* out1, float* out2, int numSamples);
    virtual void processStereo (float* in1, float* in2, float* out1, float* out2, int numSamples);
    virtual void processStereoToDualMono (float* in1, float* in2, float* out1, float* out2, int numSamples);

    virtual void processMultichannel (double** inputs, double** outputs, int numInputs, int numOutputs, int numSamples);
    virtual void processMono (double* in, double* out, int numSamples);
    virtual void processMonoToDualMono (double* in, double* out1, double* out2, int numSamples);
    virtual void processMonoToStereo (double* in, double* out1, double* out2, int numSamples);
    virtual void processStereo (double* in1, double* in2, double* out1, double* out2, int numSamples);
    virtual void processStereoToDualMono (double* in1, double* in2, double* out1, double* out2, int numSamples);

    /** False when either channel count is 0 or less; mono always; the two-output routings need two outputs; the
        two-input routings two inputs and two outputs; any other value is never supported. */
    virtual bool isRoutingModeSupported (RoutingMode::Value routing) const;

    /** In samples: onLatencyRequestedWhenBypassed when the master or the own mode is Bypass, else
        onLatencyRequested. */
    virtual float getLatency() const;

    /** Side-chain element index, or null outside 0 … numSidechainInputs − 1. */
    virtual SidechainBuffer* getSidechainInput (int index);

    /** Called by an owner with the host's transport position. Does nothing by default. */
    virtual void onTimeInfoChange (const TimeInfo* timeInfo);

    /** Called by an owner when it connects or changes side-chain input index. Does nothing by default. */
    virtual void onSidechainInputChange (int index, const SidechainBuffer& buffer);

    //==============================================================================
    /** Stores a different tempo and calls onBpmChange. */
    void setBpm (float newBpm);

    /** Nothing when unchanged; else about-to-change hook, store, refresh (unless refresh is false during an own
        temporary mode: its end refreshes), change hook. */
    void setMasterProcessingMode (ProcessingMode::Value mode, bool refresh);

    /** Nothing when unchanged; else about-to-change hook, store, refresh, change hook. */
    void setProcessingMode (ProcessingMode::Value mode);

    /** Temporary length = ceil(ms × the length's rate / 1000), in single precision; the follow-up mode; with
        restart the temporary counter starts again. */
    void setTemporaryProcessingModeSettings (float milliseconds, ProcessingMode::Value followUp, bool restart);

    /** Stores the routing; unless the own mode is Bypass or Mute, selects its multichannel entry and calls
        onRoutingModeChange. */
    void setRoutingMode (RoutingMode::Value routing);

    /** Selects the handlers of the effective mode (see the class notes). */
    void refreshProcessingMode();

    //==============================================================================
    ProcessingMode::Value getProcessingMode() const noexcept { return processingMode.load (std::memory_order_relaxed); }
    ProcessingMode::Value getMasterProcessingMode() const noexcept
    {
        return masterProcessingMode.load (std::memory_order_relaxed);
    }
    ProcessingMode::Value getEffectiveProcessingMode() const noexcept;
    RoutingMode::Value getRoutingMode() const noexcept { return routingMode.load (std::memory_order_relaxed); }
    int getNumInputChannels() const noexcept { return numInputChannels; }
    int getNumOutputChannels() const noexcept { return numOutputChannels; }
    float getBpm() const noexcept { return bpm.load (std::memory_order_relaxed); }
    int getTemporaryLength() const noexcept { return temporaryLength.load (std::memory_order_relaxed); }
    float getTemporaryLengthSampleRate() const noexcept { return temporaryLengthSampleRate; }
    int getTemporarySampleCounter() const noexcept { return temporarySampleCounter.load (std::memory_order_relaxed); }
    ProcessingMode::Value getTemporaryFollowUpMode() const noexcept
    {
        return temporaryNextMode.load (std::memory_order_relaxed);
    }

protected:
    //==============================================================================
    virtual float onLatencyRequested() const;
    virtual float onLatencyRequestedWhenBypassed() const;
    virtual void onBpmChange (float newBpm);
    virtual void onMasterProcessingModeAboutToChange (ProcessingMode::Value mode, bool refresh);
    virtual void onMasterProcessingModeChange (ProcessingMode::Value mode);
    virtual void onProcessingModeAboutToChange (ProcessingMode::Value mode);
    virtual void onProcessingModeChange (ProcessingMode::Value mode);
    virtual void onRoutingModeChange (RoutingMode::Value routing);
    virtual void onNumInputChannelsChange (int count);
    virtual void onNumOutputChannelsChange (int count);

    //==============================================================================
    // Processing hooks of the normal mode. Mono and the stereo routings do nothing by default; the two-output
    // mono routings run onProcessMono into the first output and copy it to the second. Each must accept in-place
    // buffers: the temporary tail runs them in place.
    virtual void onProcessMono (float* in, float* out, int numSamples);
    virtual void onProcessMonoToStereo (float* in, float* out1, float* out2, int numSamples);
    virtual void onProcessMonoToDualMono (float* in, float* out1, float* out2, int numSamples);
    virtual void onProcessStereo (float* in1, float* in2, float* out1, float* out2, int numSamples);
    virtual void onProcessStereoToDualMono (float* in1, float* in2, float* out1, float* out2, int numSamples);

    virtual void onProcessMono (double* in, double* out, int numSamples);
    virtual void onProcessMonoToDualMono (double* in, double* out1, double* out2, int numSamples);
    virtual void onProcessMonoToStereo (double* in, double* out1, double* out2, int numSamples);
    virtual void onProcessStereo (double* in1, double* in2, double* out1, double* out2, int numSamples);
    virtual void onProcessStereoToDualMono (double* in1, double* in2, double* out1, double* out2, int numSamples);

    //==============================================================================
    // The mode variants, float then double.
    virtual void onProcessMonoMute (float* in, float* out, int numSamples);
    virtual void onProcessMonoToDualMonoMute (float* in, float* out1, float* out2, int numSamples);
    virtual void onProcessMonoToStereoMute (float* in, float* out1, float* out2, int numSamples);
    virtual void onProcessStereoMute (float* in1, float* in2, float* out1, float* out2, int numSamples);
    virtual void onProcessStereoToDualMonoMute (float* in1, float* in2, float* out1, float* out2, int numSamples);
    virtual void onProcessMonoTemporaryPostMute (float* in, float* out, int numSamples);
    virtual void onProcessMonoToDualMonoTemporaryPostMute (float* in, float* out1, float* out2, int numSamples);
    virtual void onProcessMonoToStereoTemporaryPostMute (float* in, float* out1, float* out2, int numSamples);
    virtual void onProcessStereoTemporaryPostMute (float* in1, float* in2, float* out1, float* out2, int numSamples);
    virtual void onProcessStereoToDualMonoTemporaryPostMute (float* in1, float* in2, float* out1, float* out2,
                                                             int numSamples);
    virtual void onProcessMonoTemporaryTail (float* in, float* out, int numSamples);
    virtual void onProcessMonoToDualMonoTemporaryTail (float* in, float* out1, float* out2, int numSamples);
    virtual void onProcessMonoToStereoTemporaryTail (float* in, float* out1, float* out2, int numSamples);
    virtual void onProcessStereoTemporaryTail (float* in1, float* in2, float* out1, float* out2, int numSamples);
    virtual void onProcessStereoToDualMonoTemporaryTail (float* in1, float* in2, float* out1, float* out2,
                                                         int numSamples);
    virtual void onProcessMonoBypass (float* in, float* out, int numSamples);
    virtual void onProcessMonoToDualMonoBypass (float* in, float* out1, float* out2, int numSamples);
    virtual void onProcessMonoToStereoBypass (float* in, float* out1, float* out2, int numSamples);
    virtual void onProcessStereoBypass (float* in1, float* in2, float* out1, float* out2, int numSamples);
    virtual void onProcessStereoToDualMonoBypass (float* in1, float* in2, float* out1, float* out2, int numSamples);

    virtual void onProcessMonoMute (double* in, double* out, int numSamples);
    virtual void onProcessMonoToDualMonoMute (double* in, double* out1, double* out2, int numSamples);
    virtual void onProcessMonoToStereoMute (double* in, double* out1, double* out2, int numSamples);
    virtual void onProcessStereoMute (double* in1, double* in2, double* out1, double* out2, int numSamples);
    virtual void onProcessStereoToDualMonoMute (double* in1, double* in2, double* out1, double* out2, int numSamples);
    virtual void onProcessMonoTemporaryPostMute (double* in, double* out, int numSamples);
    virtual void onProcessMonoToDualMonoTemporaryPostMute (double* in, double* out1, double* out2, int numSamples);
    virtual void onProcessMonoToStereoTemporaryPostMute (double* in, double* out1, double* out2, int numSamples);
    virtual void onProcessStereoTemporaryPostMute (double* in1, double* in2, double* out1, double* out2,
                                                   int numSamples);
    virtual void onProcessStereoToDualMonoTemporaryPostMute (double* in1, double* in2, double* out1, double* out2,
                                                             int numSamples);
    virtual void onProcessMonoTemporaryTail (double* in, double* out, int numSamples);
    virtual void onProcessMonoToDualMonoTemporaryTail (double* in, double* out1, double* out2, int numSamples);
    virtual void onProcessMonoToStereoTemporaryTail (double* in, double* out1, double* out2, int numSamples);
    virtual void onProcessStereoTemporaryTail (double* in1, double* in2, double* out1, double* out2, int numSamples);
    virtual void onProcessStereoToDualMonoTemporaryTail (double* in1, double* in2, double* out1, double* out2,
                                                         int numSamples);
    virtual void onProcessMonoBypass (double* in, double* out, int numSamples);
    virtual void onProcessMonoToDualMonoBypass (double* in, double* out1, double* out2, int numSamples);
    virtual void onProcessMonoToStereoBypass (double* in, double* out1, double* out2, int numSamples);
    virtual void onProcessStereoBypass (double* in1, double* in2, double* out1, double* out2, int numSamples);
    virtual void onProcessStereoToDualMonoBypass (double* in1, double* in2, double* out1, double* out2, int numSamples);

    //==============================================================================
    /** The current handler of a routing, called directly: what the entry points of this class do, and what a
        subclass that converts samples calls for its converted block. */
    void runMonoHandler (float* in, float* out, int numSamples);
    void runMonoToDualMonoHandler (float* in, float* out1, float* out2, int numSamples);
    void runMonoToStereoHandler (float* in, float* out1, float* out2, int numSamples);
    void runStereoHandler (float* in1, float* in2, float* out1, float* out2, int numSamples);
    void runStereoToDualMonoHandler (float* in1, float* in2, float* out1, float* out2, int numSamples);
    void runMonoHandler (double* in, double* out, int numSamples);
    void runMonoToDualMonoHandler (double* in, double* out1, double* out2, int numSamples);
    void runMonoToStereoHandler (double* in, double* out1, double* out2, int numSamples);
    void runStereoHandler (double* in1, double* in2, double* out1, double* out2, int numSamples);
    void runStereoToDualMonoHandler (double* in1, double* in2, double* out1, double* out2, int numSamples);

    const int32_t numInputChannels;
    const int32_t numOutputChannels;
    int32_t monoInputChannel = 0;  ///< the input the one-input routings of the multichannel entry read
    int32_t monoOutputChannel = 0; ///< the output the mono routing of the multichannel entry writes

private:
    template <typename T>
    struct RoutingHandlers
    {
        void (AudioProcessor::*mono) (T*, T*, int);
        void (AudioProcessor::*monoToDualMono) (T*, T*, T*, int);
        void (AudioProcessor::*monoToStereo) (T*, T*, T*, int);
        void (AudioProcessor::*stereo) (T*, T*, T*, T*, int);
        void (AudioProcessor::*stereoToDualMono) (T*, T*, T*, T*, int);
    };

    struct ModeHandlers
    {
        RoutingHandlers<float> forFloat;
        RoutingHandlers<double> forDouble;
    };

    struct MultichannelHandlers
    {
        void (AudioProcessor::*forFloat) (float**, float**, int, int, int);
        void (AudioProcessor::*forDouble) (double**, double**, int, int, int);
    };

    static const ModeHandlers normalHandlers, bypassHandlers, muteHandlers, postMuteHandlers, tailHandlers;
    static const MultichannelHandlers multichannelByRouting[5], multichannelMute, multichannelBypass;

    /** The multichannel entry of the current routing, and onRoutingModeChange. */
    void selectMultichannelByRouting();

    /** Counts the block; moves the own mode to the follow-up mode once the temporary length is reached. */
    void finishTemporaryBlock (int numSamples);

    template <typename T>
    const RoutingHandlers<T>& currentHandlers() const noexcept;
    template <typename T>
    void postMuteMono (T* in, T* out, int numSamples);
    template <typename T>
    void postMuteMonoToTwo (T* in, T* out1, T* out2, int numSamples, bool stereo);
    template <typename T>
    void postMuteTwoToTwo (T* in1, T* in2, T* out1, T* out2, int numSamples, bool stereo);
    template <typename T>
    void tailMono (T* in, T* out, int numSamples);
    template <typename T>
    void tailMonoToTwo (T* in, T* out1, T* out2, int numSamples, bool stereo);
    template <typename T>
    void tailTwoToTwo (T* in1, T* in2, T* out1, T* out2, int numSamples, bool stereo);
    template <typename T>
    void multichannelMono (T** inputs, T** outputs, int numInputs, int numOutputs, int numSamples);
    template <typename T>
    void multichannelMonoToTwo (T** inputs, T** outputs, int numInputs, int numOutputs, int numSamples, bool stereo);
    template <typename T>
    void multichannelTwoToTwo (T** inputs, T** outputs, int numInputs, int numOutputs, int numSamples, bool stereo);

    // The multichannel entries, reached only through the handler tables.
    void onProcessMultichannelMono (float** inputs, float** outputs, int numInputs, int numOutputs, int numSamples);
    void onProcessMultichannelMonoToDualMono (float** inputs, float** outputs, int numInputs, int numOutputs,
                                              int numSamples);
    void onProcessMultichannelMonoToStereo (float** inputs, float** outputs, int numInputs, int numOutputs,
                                            int numSamples);
    void onProcessMultichannelStereo (float** inputs, float** outputs, int numInputs, int numOutputs, int numSamples);
    void onProcessMultichannelStereoToDualMono (float** inputs, float** outputs, int numInputs, int numOutputs,
                                                int numSamples);
    void onProcessMultichannelMute (float** inputs, float** outputs, int numInputs, int numOutputs, int numSamples);
    void onProcessMultichannelBypass (float** inputs, float** outputs, int numInputs, int numOutputs, int numSamples);
    void onProcessMultichannelMono (double** inputs, double** outputs, int numInputs, int numOutputs, int numSamples);
    void onProcessMultichannelMonoToDualMono (double** inputs, double** outputs, int numInputs, int numOutputs,
                                              int numSamples);
    void onProcessMultichannelMonoToStereo (double** inputs, double** outputs, int numInputs, int numOutputs,
                                            int numSamples);
    void onProcessMultichannelStereo (double** inputs, double** outputs, int numInputs, int numOutputs, int numSamples);
    void onProcessMultichannelStereoToDualMono (double** inputs, double** outputs, int numInputs, int numOutputs,
                                                int numSamples);
    void onProcessMultichannelMute (double** inputs, double** outputs, int numInputs, int numOutputs, int numSamples);
    void onProcessMultichannelBypass (double** inputs, double** outputs, int numInputs, int numOutputs, int numSamples);

    std::atomic<const MultichannelHandlers*> multichannelHandlers;
    std::atomic<const ModeHandlers*> routingHandlers;
    std::atomic<ProcessingMode::Value> masterProcessingMode{ ProcessingMode::Normal };
    std::atomic<ProcessingMode::Value> processingMode{ ProcessingMode::Normal };
    std::atomic<RoutingMode::Value> routingMode{ RoutingMode::Mono };
    std::atomic<float> bpm{ 120.0f };
    std::atomic<int32_t> temporarySampleCounter{ 0 };
    std::atomic<ProcessingMode::Value> temporaryNextMode{ ProcessingMode::Normal };
    std::atomic<int32_t> temporaryLength{ 0 };
    float temporaryLengthSampleRate;
    SidechainBuffer sidechainInputs[numSidechainInputs];
};

} // namespace VantorLib
