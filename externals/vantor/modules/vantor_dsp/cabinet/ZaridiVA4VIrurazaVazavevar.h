#pragma once

#include "vantor_audio/processors/SpecializedAudioProcessor.h"
#include "vantor_components/parameters/Range.h"
#include "vantor_core/memory/Uncopyable.h"
#include "vantor_dsp/cabinet/CabinetRenderWorker.h"
#include "vantor_dsp/cabinet/IRCabinetProcessor.h"
#include "vantor_dsp/convolution/ConcurrentObject.h"
#include "vantor_dsp/convolution/FFTConvolver.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace Vantor
{

/** A miked speaker cabinet with a continuously movable microphone.

    The microphone position has four coordinates: a point on the speaker's face (a radius from the
    centre and an angle around it), a distance Z and a fourth coordinate W. A cabinet pack supplies
    impulse responses on a grid over these coordinates (IRHandler); the processor blends the 16 grid
    responses around the position multilinearly, passes the blend through two post-processing FIR
    filters, resamples it to the processing rate and plays the signal through an IRCabinetProcessor
    with that kernel, a distance delay and a gain law.

    Position: a normalised point (X, Y) in [-1, 1]^2 (X to the right, Y up) is stored as
    x = origin x + size (X + 1) / 2, y = origin y + size (1 - Y) / 2 (a square whose y axis points
    down). Owners write the position and the Z and W coordinates, then call refreshState().

    Threads. refreshState() computes the index pairs and weights, sets the distance delay and the
    input gain at once, and asks for a rendering of the kernel (the blend, the post filters, the
    resampling and the cabinet's new convolver). In the synchronous mode the rendering runs on the
    calling thread. In the worker mode it runs on the process's cabinet render thread
    (CabinetRenderWorker, shared by every cabinet): posting is a latest-wins store into a request
    slot followed by a wake-up of that thread, so refreshState() may be called on the audio thread,
    which then neither allocates, locks nor renders, and whose only system call is the semaphore
    post of the wake-up; the new kernel is adopted at a later block start (hasPendingRender() tells
    when it is published). The render thread sleeps while nothing is asked. The render state (blend and resample
   buffers, post filters) belongs to the render side and is guarded by a lock the audio thread never takes; callers that
   render synchronously (construction, the rate hook, setPostProcessingFilter, the matching design) are never the audio
   thread. A rendering depends on the newest request alone, never on the order of earlier ones. */
class ZaridiVA4VIrurazaVazavevar : public SpecializedAudioProcessor<float>, public Uncopyable
{
public:
    /** The read-only description of a cabinet pack: grid sizes, the grid of responses and the
        render settings. Owns the grid array, not the samples it points to. */
    class IRHandler : public Uncopyable
    {
    public:
        IRHandler() = default;
        /** Frees the grid array (not the samples). */
        virtual ~IRHandler();

        /** Grid points along the radius (centre included), around the centre, along Z and W. */
        std::int32_t radiusCount = 0;
        std::int32_t angleCount = 0;
        std::int32_t zCount = 0;
        std::int32_t wCount = 0;
        /** Samples per impulse response, and their sample rate in Hz. */
        std::int32_t irLength = 0;
        float irSampleRate = 44100.0f;
        /** radius count x angle count x Z count x W count pointers to irLength samples each, at
            slotOf (r, a, z, w). */
        std::unique_ptr<const float*[]> grid;
        /** A fixed second post filter of irLength taps, or null (not owned). */
        const float* postProcessingKernel = nullptr;
        /** Render settings: the distance delay over Z (metres at Z = 0 and 1), the gain laws in dB
            of attenuation per unit of the normalised radius, Z and W, and a level in dB. */
        bool distanceDelay = false;
        float distanceMinimum = 0.0f;
        float distanceMaximum = 0.0f;
        float radiusGainLaw = 0.0f;
        float zGainLaw = 0.0f;
        float wGainLaw = 0.0f;
        float level = 0.0f;

        int getSlotCount() const noexcept { return radiusCount * angleCount * zCount * wCount; }
        int slotOf (int r, int a, int z, int w) const noexcept
        {
            return ((r * angleCount + a) * zCount + z) * wCount + w;
        }
        /** Allocates the grid array for the counts set, every slot null. */
        void allocateGrid();
    };

    /** Where renderings run: on the calling thread, or on the cabinet's render thread. */
    enum class RenderMode
    {
        synchronous,
        worker
    };

    /** Low and high grid index of one coordinate. */
    struct IndexPair
    {
        std::int32_t low = 0;
        std::int32_t high = 1;
        bool operator== (const IndexPair&) const = default;
    };

    /** Coordinate order of the pairs and the coordinates. */
    enum Coordinate
    {
        radiusCoordinate = 0,
        angleCoordinate = 1,
        zCoordinate = 2,
        wCoordinate = 3
    };

    /** Everything a rendering depends on besides the rate and the post filters. */
    struct RenderRequest
    {
        const IRHandler* handler = nullptr;
        IndexPair pairs[4];
        float weights[16]{};
        bool operator== (const RenderRequest&) const = default;
    };

    /** The normalised coordinates, index pairs and weights of a position (no state of a
        processor involved). Each coordinate is first clamped to its interval, NaN counting as 0. */
    struct Placement
    {
        float coordinates[4]{}; // radius, angle, Z, W
        IndexPair pairs[4];
        float weights[16]{};
    };

    static Placement place (const IRHandler& handler, float x, float y, float z, float w) noexcept;

    /** Built bound to the handler at the rate, the position at the centre of the area, then the
        kernel rendered on the calling thread. The handler's render settings are not taken (the
        distance delay stays off, gain laws and level 0). In the worker mode the cabinet registers
        with the render thread here. */
    ZaridiVA4VIrurazaVazavevar (const IRHandler* handler, float sampleRate, float areaSize, float areaOriginX,
                                float areaOriginY, RenderMode mode = RenderMode::worker);
    /** Deregisters from the render thread, waiting for a rendering of this cabinet in progress (a
        pending request is dropped). */
    ~ZaridiVA4VIrurazaVazavevar() override;

    //==============================================================================================
    // The microphone, written by the owner before refreshState().

    void setPosition (float x, float y) noexcept
    {
        positionX = x;
        positionY = y;
    }
    /** Writes the position of a normalised point (X right, Y up, both -1 .. 1). */
    void setNormalisedPosition (float x, float y) noexcept;
    void setZ (float z) noexcept { coordinates[zCoordinate] = z; }
    void setW (float w) noexcept { coordinates[wCoordinate] = w; }
    float getPositionX() const noexcept { return positionX; }
    float getPositionY() const noexcept { return positionY; }
    /** Radius, angle, Z, W as last computed (radius and angle by refreshState). */
    float getCoordinate (Coordinate c) const noexcept { return coordinates[c]; }
    const IndexPair& getIndexPair (Coordinate c) const noexcept { return pairs[c]; }
    const float* getWeights() const noexcept { return weights; }

    /** Index pairs, weights, then distance delay and input gain at once and a rendering. */
    void refreshState();
    /** The 16 weights from the coordinates and the index pairs. */
    void refreshWeights() noexcept;
    /** Distance delay and input gain at once, and a rendering of the current pairs and weights. */
    void refreshIR();

    /** Binds another handler (nothing for the one bound): takes its render settings here, and
        leaves buffer growth, post filter 2 and the rendering to the render side. */
    void setIRHandler (const IRHandler* handler);
    const IRHandler* getIRHandler() const noexcept { return boundHandler; }

    /** The hand-over through which another handler reaches the audio thread. */
    ConcurrentObject<const IRHandler*>& getHandlerHandOver() noexcept { return handlerHandOver; }

    //==============================================================================================
    // Render side; never on the audio thread.

    /** Installs the first min (length, IR length) taps as post filter 1 (trailing taps below 1e-6
        dropped when longer than 64, never below 64; block size kept) and renders again. */
    void setPostProcessingFilter (const float* kernel, int length);

    /** Designs into output (IR length floats) the minimum-phase filter that turns the raw blend
        at (X, Y, Z, W) (X, Y normalised -1 .. 1) into the target (its first min (target length,
        IR length) samples). Post filter 1 becomes dirac and the current position is rendered again;
        the position and coordinates are untouched. Zeros for an IR length that is not a power of
        two of at least 4. */
    void getPostProcessingFilterToMatchKernelAtNormalizedPosition (float* output, const float* target, int targetLength,
                                                                   float x, float y, float z, float w);

    /** Returns once the newest request has been rendered and published (at once in the
        synchronous mode). Never on the audio thread. */
    void waitForPendingRender();

    /** Whether a request posted is not yet rendered and published. Any thread; lock-free. */
    bool hasPendingRender() const noexcept;

    /** Renderings run on the calling thread since it started. */
    static int getRenderCountOnThisThread() noexcept;

    //==============================================================================================
    IRCabinetProcessor& getCabinet() noexcept { return cabinet; }
    const IRCabinetProcessor& getCabinet() const noexcept { return cabinet; }
    RenderMode getRenderMode() const noexcept { return renderMode; }

    bool isDistanceDelayOn() const noexcept { return distanceDelay; }
    const Range<float>& getDistanceRange() const noexcept { return distanceRange; }

    /** The kernel of post filter 1 (copied under the render lock). */
    std::vector<float> getPostFilter1Kernel();

    using SpecializedAudioProcessor<float>::onBlockSizeChange;
    using SpecializedAudioProcessor<float>::onSampleRateChange;

    /** The cabinet takes the rate, then the kernel is rendered again on the calling thread. */
    void onSampleRateChange (float newSampleRate) override;
    /** Forwarded to the cabinet. */
    void onBlockSizeChange (int newBlockSize) override;
    /** Synchronous: renders again, then resets the cabinet. Worker: resets the cabinet and asks
        for a rendering. */
    void onMemoryReset() override;

protected:
    using SpecializedAudioProcessor<float>::onProcessMono;
    void onProcessMono (float* input, float* output, int numSamples) override;

private:
    void updatePlacement() noexcept;
    void refreshIRAndRender (bool renderHere);
    void applyDistanceAndGain();
    void postRequest (const RenderRequest& request) noexcept;
    RenderRequest readNewestRequest() const noexcept;
    std::uint64_t getPostedVersion() const noexcept;

    // Render side, with the render lock held.
    void prepareRenderSide (const IRHandler* handler);
    void renderLocked (const RenderRequest& request, std::uint64_t version);
    void renderNewestLocked();
    void renderNewestUnlessRenderedLocked();
    void blendLocked (const RenderRequest& request);
    void markCompleted (std::uint64_t version) noexcept;

    /** The cabinet as the render thread sees it. */
    class RenderClient : public CabinetRenderWorker::Client
    {
    public:
        explicit RenderClient (ZaridiVA4VIrurazaVazavevar& ownerToUse) noexcept : owner (ownerToUse) {}
        bool hasPendingRender() const noexcept override { return owner.hasPendingRender(); }
        void renderPending() override;

    private:
        ZaridiVA4VIrurazaVazavevar& owner;
    };

    float areaSize;
    float areaOriginX;
    float areaOriginY;
    float positionX;
    float positionY;
    IndexPair pairs[4];
    float coordinates[4]{};
    float weights[16]{};
    bool distanceDelay = false;
    Range<float> distanceRange{ 0.0f, 0.0f };
    float radiusGainLaw = 0.0f;
    float zGainLaw = 0.0f;
    float wGainLaw = 0.0f;
    float level = 0.0f;
    const IRHandler* boundHandler;
    ConcurrentObject<const IRHandler*> handlerHandOver;
    IRCabinetProcessor cabinet;
    const RenderMode renderMode;

    // The newest request: a single-writer sequence lock (odd while the writer fills it).
    struct RequestSlot
    {
        std::atomic<const IRHandler*> handler{ nullptr };
        std::atomic<std::int32_t> indices[8]{};
        std::atomic<float> weights[16]{};
    };
    alignas (64) std::atomic<std::uint64_t> requestSequence{ 0 };
    RequestSlot requestSlot;
    alignas (64) std::atomic<std::uint64_t> completedVersion{ 0 };

    // Render side, guarded by renderLock.
    std::mutex renderLock;
    float renderRate;
    const IRHandler* renderHandler = nullptr;
    int capacity = 0;
    std::vector<float> blendBuffer;
    std::vector<float> resampleBuffer;
    FFTConvolver postFilter1;
    FFTConvolver postFilter2;
    RenderRequest lastRendered;
    // The cabinet's kernel is lastRendered's rendering with the present post filters and rate.
    bool renderedKernelIsCurrent = false;
    // The taps post filter 1 was last loaded from by setPostProcessingFilter; empty while it holds
    // anything else (the matching design's dirac).
    std::vector<float> postFilter1Taps;

    // Registered with the render thread (worker mode) from the end of construction to destruction.
    RenderClient renderClient{ *this };
    CabinetRenderWorker* worker = nullptr;
};

} // namespace Vantor
