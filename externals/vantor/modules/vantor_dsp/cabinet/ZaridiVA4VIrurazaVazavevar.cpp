/*
 * Places a position (radius, angle, Z, W) in a grid of impulse responses, blends the sixteen
 * surrounding responses and gives the result to a convolving cabinet. The thread that owns the
 * position computes the placement, sets delay and gain at once and posts a request through a
 * sequence counter. The request is rendered under renderLock, by the caller in synchronous mode or
 * through the worker's client otherwise: blend, two post filters, resampling if the rates differ,
 * then the new kernel. The buffers, post filters and record of the last rendering belong to
 * whoever holds renderLock. Even version numbers link posted requests to completed ones, which is
 * how waiting and skipping work.
 */
#include "vantor_dsp/cabinet/ZaridiVA4VIrurazaVazavevar.h"

#include "vantor_core/math/Curves.h"
#include "vantor_dsp/delay/DelayMixer.h"
#include "vantor_dsp/ir/ImpulseResponseFunctions.h"
#include "vantor_dsp/ir/R8BrainResampler.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <thread>

namespace Vantor
{

namespace
{
constexpr float twoPiFloat = 6.2831855f;
constexpr float speedOfSound = 343.1f; // m/s
constexpr float delayReferenceRate = 44100.0f;
constexpr float postFilterThreshold = 1.0e-6f;
constexpr int postFilterBlockSize = 64;

// Counts real renderings by all cabinets on the current thread; requests skipped because their
// kernel is already in place do not add to it.
thread_local int rendersOnThisThread = 0;

// 1000 gives 1024, 1024 stays 1024, and anything below 2 gives 1. n must not exceed 2^30, the
// largest power of two an int holds.
int powerOfTwoAtLeast (int n) noexcept
{
    int p = 1;
    while (p < n)
        p <<= 1;
    return p;
}

// NaN counts as 0; then clamped into low .. high.
float clampCoordinate (float value, float low, float high) noexcept
{
    // Tested first because std::clamp passes NaN through, and the later conversion to an integer
    // index would then be undefined.
    if (std::isnan (value))
        return 0.0f;
    return std::clamp (value, low, high);
}

// b = (int) ((n - 1) v), one lower at the last point, so that high = low + 1 stays in the grid.
ZaridiVA4VIrurazaVazavevar::IndexPair linearPair (int n, float v) noexcept
{
    // With n = 5, v = 0.6 gives 2.4 and the pair 2, 3. v = 1 gives 4, which steps back to the pair
    // 3, 4, where the fraction becomes 1 and the last point gets the full weight.
    int b = static_cast<int> (static_cast<float> (n - 1) * v);
    if (b >= n - 1)
        b -= 1;
    return { b, b + 1 };
}

// Weight k is the product over the coordinates of the fraction (bit c of k set: the high index of
// coordinate c) or one minus it; the fraction is the coordinate's place between its two grid points.
void computeWeights (const ZaridiVA4VIrurazaVazavevar::IRHandler& h, const float* coordinates,
                     const ZaridiVA4VIrurazaVazavevar::IndexPair* pairs, float* weights) noexcept
{
    // The angle divides by the full count, not the count minus one, because the circle closes: the
    // last point's upper neighbour is point 0. The order radius, angle, Z, W must match the
    // coordinate indices and the bits tested in blendLocked().
    const float steps[4] = { 1.0f / static_cast<float> (h.radiusCount - 1), 1.0f / static_cast<float> (h.angleCount),
                             1.0f / static_cast<float> (h.zCount - 1), 1.0f / static_cast<float> (h.wCount - 1) };
    float fractions[4];
    // Measured from the low index alone, so an angle pair that wraps to 0 needs no special case.
    // The clamp absorbs rounding at the cell edges.
    for (int c = 0; c < 4; ++c)
        fractions[c] =
            std::clamp ((coordinates[c] - static_cast<float> (pairs[c].low) * steps[c]) / steps[c], 0.0f, 1.0f);
    // k = 5 has bits 0 and 2 set, so its weight is f0 * (1 - f1) * f2 * (1 - f3). Apart from
    // rounding, the sixteen weights add up to 1.
    for (int k = 0; k < 16; ++k)
    {
        float weight = 1.0f;
        for (int c = 0; c < 4; ++c)
            weight *= ((k >> c) & 1) != 0 ? fractions[c] : 1.0f - fractions[c];
        weights[k] = weight;
    }
}

// Without a kernel the filter is made neutral, so that the taps of a previous handler do not stay
// in force. The block size is kept in both cases.
void setPostFilter (FFTConvolver& filter, const float* kernel, int length)
{
    if (kernel != nullptr && length > 0)
        filter.setKernelAndBlockSize (kernel, length, filter.getBlockSize(), postFilterThreshold);
    else
        filter.setKernelAndBlockSize (FFTConvolver::dirac, FFTConvolver::neutralLength, filter.getBlockSize(), 0.0f);
}
} // namespace

ZaridiVA4VIrurazaVazavevar::IRHandler::~IRHandler() = default;

void ZaridiVA4VIrurazaVazavevar::IRHandler::allocateGrid()
{
    // A negative count would become a huge size once cast. The new slots are all null, and the
    // grid does not own the responses later stored in it.
    const int slots = std::max (getSlotCount(), 0);
    grid = std::make_unique<const float*[]> (static_cast<std::size_t> (slots));
}

//==================================================================================================
ZaridiVA4VIrurazaVazavevar::Placement ZaridiVA4VIrurazaVazavevar::place (const IRHandler& handler, float x, float y,
                                                                         float z, float w) noexcept
{
    assert (handler.radiusCount >= 2 && handler.zCount >= 2 && handler.wCount >= 2 && handler.angleCount >= 1);

    Placement p;
    x = clampCoordinate (x, -1.0f, 1.0f);
    y = clampCoordinate (y, -1.0f, 1.0f);
    z = clampCoordinate (z, 0.0f, 1.0f);
    w = clampCoordinate (w, 0.0f, 1.0f);

    p.pairs[zCoordinate] = linearPair (handler.zCount, z);
    p.pairs[wCoordinate] = linearPair (handler.wCount, w);

    // The position lies in a square, so its corners reach beyond the unit circle: (1, 1) has
    // length 1.414 and is drawn back to 1.
    const float r = std::min (std::sqrt (x * x + y * y), 1.0f);
    p.pairs[radiusCoordinate] = linearPair (handler.radiusCount, r);

    // Converted from -pi .. pi to a fraction of a turn. x = 0, y = -1 gives -pi/2, then 3/2 pi,
    // then 0.75; with two angles that is 1.5, so the pair is 1 and 0 with a fraction of one half.
    float angle = std::atan2 (y, x);
    if (angle < 0.0f)
        angle += twoPiFloat;
    angle /= twoPiFloat;
    int t = static_cast<int> (static_cast<float> (handler.angleCount) * angle);
    // A tiny negative angle can round to a full turn, which would give an index one past the last
    // angle.
    if (t >= handler.angleCount)
        t -= 1;
    // With a single angle both indices are 0, and the two angle weights fall on the same response.
    p.pairs[angleCoordinate] = { t, t + 1 >= handler.angleCount ? 0 : t + 1 };

    p.coordinates[radiusCoordinate] = r;
    p.coordinates[angleCoordinate] = angle;
    p.coordinates[zCoordinate] = z;
    p.coordinates[wCoordinate] = w;

    computeWeights (handler, p.coordinates, p.pairs, p.weights);
    return p;
}

//==================================================================================================
ZaridiVA4VIrurazaVazavevar::ZaridiVA4VIrurazaVazavevar (const IRHandler* handler, float sampleRate, float size,
                                                        float originX, float originY, RenderMode mode)
    : SpecializedAudioProcessor<float> (1, 1, sampleRate), areaSize (size), areaOriginX (originX),
      areaOriginY (originY), positionX (originX + size * 0.5f), positionY (originY + size * 0.5f),
      boundHandler (handler), handlerHandOver (handler), cabinet (sampleRate), renderMode (mode),
      renderRate (sampleRate)
{
    assert (handler != nullptr);
    // Set on both copies, so that the setting holds whichever one is current.
    cabinet.getDelay().getCurrentCopy().setFractionalDelay (true);
    cabinet.getDelay().getSpareCopy().setFractionalDelay (true);
    {
        const std::lock_guard lock (renderLock);
        prepareRenderSide (handler);
    }

    // The first rendering runs here in both modes, so a new cabinet never plays dirac.
    updatePlacement();
    refreshIRAndRender (true);

    if (renderMode == RenderMode::worker)
    {
        // Registered last: from here on the worker may call renderPending(), so everything a
        // rendering reads must already be set up.
        worker = &CabinetRenderWorker::getInstance();
        worker->add (renderClient);
    }
}

ZaridiVA4VIrurazaVazavevar::~ZaridiVA4VIrurazaVazavevar()
{
    // The client refers back to this object, so it has to leave the worker before the members are
    // destroyed. In synchronous mode there is no worker to leave.
    if (worker != nullptr)
        worker->remove (renderClient);
}

//==================================================================================================
void ZaridiVA4VIrurazaVazavevar::setNormalisedPosition (float x, float y) noexcept
{
    // Y is flipped, as the area's y grows downwards. With origin 0 and size 200, (0.5, 0.5) is
    // stored as (150, 50), and updatePlacement() turns it back into (0.5, 0.5). Only the position
    // is stored here; pairs and weights follow with the next placement.
    positionX = areaOriginX + areaSize * (x + 1.0f) * 0.5f;
    positionY = areaOriginY + areaSize * (1.0f - y) * 0.5f;
}

void ZaridiVA4VIrurazaVazavevar::refreshState()
{
    updatePlacement();
    refreshIR();
}

void ZaridiVA4VIrurazaVazavevar::updatePlacement() noexcept
{
    const float x = ((positionX - areaOriginX) / areaSize - 0.5f) * 2.0f;
    const float y = ((positionY - areaOriginY) / areaSize - 0.5f) * -2.0f;
    // Z and W come from the stored coordinates and are written back clamped. Pairs, coordinates
    // and weights are replaced together, since weights fit only the pairs they were computed for.
    const Placement p = place (*boundHandler, x, y, coordinates[zCoordinate], coordinates[wCoordinate]);
    std::copy (std::begin (p.pairs), std::end (p.pairs), pairs);
    std::copy (std::begin (p.coordinates), std::end (p.coordinates), coordinates);
    std::copy (std::begin (p.weights), std::end (p.weights), weights);
}

// Keeps the index pairs, so it suits changes within the current grid cell; a coordinate outside
// its cell has its fraction held at 0 or 1.
void ZaridiVA4VIrurazaVazavevar::refreshWeights() noexcept
{
    computeWeights (*boundHandler, coordinates, pairs, weights);
}

void ZaridiVA4VIrurazaVazavevar::refreshIR()
{
    refreshIRAndRender (renderMode == RenderMode::synchronous);
}

void ZaridiVA4VIrurazaVazavevar::refreshIRAndRender (bool renderHere)
{
    // Delay and gain take effect here, on the calling thread, while in worker mode the matching
    // kernel may arrive later.
    applyDistanceAndGain();

    RenderRequest request{ boundHandler, {}, {} };
    std::copy (std::begin (pairs), std::end (pairs), request.pairs);
    std::copy (std::begin (weights), std::end (weights), request.weights);
    postRequest (request);

    if (renderHere)
    {
        const std::lock_guard lock (renderLock);
        renderNewestUnlessRenderedLocked();
    }
}

void ZaridiVA4VIrurazaVazavevar::applyDistanceAndGain()
{
    if (distanceDelay)
    {
        const float c = Math::Curves::applyCurve (coordinates[zCoordinate], distanceRange.scaleType,
                                                  distanceRange.curveFactor, distanceRange.breakValue);
        const float d = distanceRange.minimum + c * (distanceRange.maximum - distanceRange.minimum);
        // The distance is in metres: 0.3431 m takes 1 ms, or 44.1 samples at the reference rate.
        // That rate cancels out in the next line, so the delay does not depend on the processor's
        // own rate. A negative distance gives no delay.
        const float samples = std::max (d / speedOfSound * delayReferenceRate, 0.0f);
        const float milliseconds = std::max (samples * 1000.0f / delayReferenceRate, 0.0f);
        cabinet.setDelayInMillis (milliseconds);
    }
    else
    {
        // This branch changes the mix alone and does not write the delay time.
        cabinet.getDelay().setParameter (DelayMixer<float>::mixParameter, 0.0f);
    }

    // In decibels, each law being the loss at coordinate 1. With level 0, a Z law of 6 and Z at
    // 0.5, the loss is 3 dB and the gain 10^-0.15, about 0.71.
    const float attenuation = radiusGainLaw * coordinates[radiusCoordinate] + zGainLaw * coordinates[zCoordinate] +
                              wGainLaw * coordinates[wCoordinate];
    const float gain = std::pow (10.0f, (level - attenuation) * 0.05f);
    cabinet.setInputGainKeepingPolarity (gain);
}

void ZaridiVA4VIrurazaVazavevar::setIRHandler (const IRHandler* handler)
{
    // The comparison is by address, so values changed inside the bound handler are not picked up
    // by passing it again.
    if (handler == nullptr || handler == boundHandler)
        return;
    // The laws are copied before refreshState(), which reads them for delay and gain. The handler
    // is kept by pointer and read during later renderings, so it must outlive them.
    boundHandler = handler;
    distanceDelay = handler->distanceDelay;
    distanceRange = Range<float>{ handler->distanceMinimum, handler->distanceMaximum };
    radiusGainLaw = handler->radiusGainLaw;
    zGainLaw = handler->zGainLaw;
    wGainLaw = handler->wGainLaw;
    level = handler->level;
    refreshState();
}

//==================================================================================================
void ZaridiVA4VIrurazaVazavevar::postRequest (const RenderRequest& request) noexcept
{
    // Single writer: the thread that owns the position. The fields are stored with release order, so a
    // reader that sees one of them also sees the odd sequence stored before it, and retries.
    const std::uint64_t sequence = requestSequence.load (std::memory_order_relaxed);
    // An odd value marks a write in progress: a post takes the counter from 4 to 5, stores the
    // fields and ends at 6. A second thread posting at the same time would break this scheme.
    requestSequence.store (sequence + 1, std::memory_order_relaxed);
    requestSlot.handler.store (request.handler, std::memory_order_release);
    for (int c = 0; c < 4; ++c)
    {
        requestSlot.indices[2 * c].store (request.pairs[c].low, std::memory_order_release);
        requestSlot.indices[2 * c + 1].store (request.pairs[c].high, std::memory_order_release);
    }
    for (int k = 0; k < 16; ++k)
        requestSlot.weights[k].store (request.weights[k], std::memory_order_release);
    requestSequence.store (sequence + 2, std::memory_order_release);

    // Before construction ends the worker is not set: the constructor renders the first request itself.
    if (worker != nullptr)
        worker->wake();
}

ZaridiVA4VIrurazaVazavevar::RenderRequest ZaridiVA4VIrurazaVazavevar::readNewestRequest() const noexcept
{
    RenderRequest request;
    // A copy counts only if the counter was even and unchanged around it; otherwise the indices of
    // one position could be combined with the weights of another. The reader retries, and the
    // writer does not wait for it.
    for (;;)
    {
        const std::uint64_t before = requestSequence.load (std::memory_order_acquire);
        if ((before & 1) != 0)
        {
            std::this_thread::yield();
            continue;
        }
        // Acquire loads: the sequence is read again only after every field.
        request.handler = requestSlot.handler.load (std::memory_order_acquire);
        for (int c = 0; c < 4; ++c)
        {
            request.pairs[c].low = requestSlot.indices[2 * c].load (std::memory_order_acquire);
            request.pairs[c].high = requestSlot.indices[2 * c + 1].load (std::memory_order_acquire);
        }
        for (int k = 0; k < 16; ++k)
            request.weights[k] = requestSlot.weights[k].load (std::memory_order_acquire);
        if (requestSequence.load (std::memory_order_relaxed) == before)
            return request;
    }
}

std::uint64_t ZaridiVA4VIrurazaVazavevar::getPostedVersion() const noexcept
{
    // Clearing the lowest bit leaves out a request still being written: a counter of 5 reports
    // version 4, the last complete one.
    return requestSequence.load (std::memory_order_acquire) & ~std::uint64_t (1);
}

//==================================================================================================
void ZaridiVA4VIrurazaVazavevar::prepareRenderSide (const IRHandler* handler)
{
    // Needs renderLock. The buffers grow but do not shrink, so going back to a shorter handler
    // allocates nothing here. For 1024 samples they hold 1024 and 16384 floats, the second leaving
    // room for most upsampling ratios below 16.
    const int p = powerOfTwoAtLeast (std::max (handler->irLength, 1));
    if (capacity < p)
    {
        blendBuffer.assign (static_cast<std::size_t> (p), 0.0f);
        resampleBuffer.assign (static_cast<std::size_t> (16 * p), 0.0f);
        capacity = p;
    }
    // A post-processing kernel supplied by the handler must have irLength taps.
    setPostFilter (postFilter2, handler->postProcessingKernel, handler->irLength);
    renderHandler = handler;
    // Post filter 2 has just been set anew, so an equal request can no longer be skipped.
    renderedKernelIsCurrent = false;
}

void ZaridiVA4VIrurazaVazavevar::blendLocked (const RenderRequest& request)
{
    const IRHandler& h = *request.handler;
    const int length = h.irLength;
    float* const blend = blendBuffer.data();
    std::fill (blend, blend + length, 0.0f);
    for (int k = 0; k < 16; ++k)
    {
        const int r = (k & 1) != 0 ? request.pairs[radiusCoordinate].high : request.pairs[radiusCoordinate].low;
        const int a = (k & 2) != 0 ? request.pairs[angleCoordinate].high : request.pairs[angleCoordinate].low;
        const int z = (k & 4) != 0 ? request.pairs[zCoordinate].high : request.pairs[zCoordinate].low;
        const int w = (k & 8) != 0 ? request.pairs[wCoordinate].high : request.pairs[wCoordinate].low;
        const float* response = h.grid[static_cast<std::size_t> (h.slotOf (r, a, z, w))];
        const float weight = request.weights[k];
        // Exactly on a grid point one weight is 1 and the other fifteen are 0, so this saves most
        // of the work.
        if (response == nullptr || weight == 0.0f)
            continue;
        for (int i = 0; i < length; ++i)
            blend[i] += weight * response[i];
    }

    // Both post filters start from silence, so the result depends on this position alone.
    postFilter1.reset();
    postFilter1.process (blend, blend, length);
    postFilter2.reset();
    postFilter2.process (blend, blend, length);
}

void ZaridiVA4VIrurazaVazavevar::renderLocked (const RenderRequest& request, std::uint64_t version)
{
    // This is how a change of handler reaches the render side: the request carries the pointer,
    // and the buffers and post filter 2 follow here before the blend uses them.
    if (request.handler != renderHandler)
        prepareRenderSide (request.handler);

    ++rendersOnThisThread;
    blendLocked (request);

    const IRHandler& h = *request.handler;
    const float* kernel = blendBuffer.data();
    int kernelLength = h.irLength;
    if (renderRate != h.irSampleRate)
    {
        // 1024 samples taken from 44100 to 48000 Hz give 1114.56, so j is 1114 and the kernel has
        // 1115 samples, the extra one covering the fraction.
        const int j = static_cast<int> (static_cast<float> (h.irLength) * (renderRate / h.irSampleRate));
        // Index j itself is written, so the buffer must hold at least j + 1 samples.
        if (static_cast<std::size_t> (j) >= resampleBuffer.size())
            resampleBuffer.assign (static_cast<std::size_t> (powerOfTwoAtLeast (j + 1)), 0.0f);
        R8BrainResampler::resample (blendBuffer.data(), h.irLength, resampleBuffer.data(), j + 1, h.irSampleRate,
                                    renderRate);
        // More samples for the same response would raise the convolution's gain by the rate ratio;
        // from 44100 to 48000 Hz each sample is scaled by 0.91875 to make up for it.
        const float scale = h.irSampleRate / renderRate;
        for (int i = 0; i <= j; ++i)
            resampleBuffer[static_cast<std::size_t> (i)] *= scale;
        kernel = resampleBuffer.data();
        kernelLength = j + 1;
    }
    cabinet.setKernel (kernel, kernelLength);

    lastRendered = request;
    renderedKernelIsCurrent = true;
    // Marked last, so a thread released by waitForPendingRender() finds the kernel already handed
    // over.
    markCompleted (version);
}

void ZaridiVA4VIrurazaVazavevar::renderNewestLocked()
{
    // The version is read before the request. A post in between makes the request newer than the
    // version, which costs at most another check; the other order could mark a request as
    // completed that was not rendered.
    const std::uint64_t version = getPostedVersion();
    renderLocked (readNewestRequest(), version);
}

void ZaridiVA4VIrurazaVazavevar::renderNewestUnlessRenderedLocked()
{
    const std::uint64_t version = getPostedVersion();
    const RenderRequest request = readNewestRequest();
    // The same request again (a memory reset, an undone move, a program that keeps the cabinet) with the post
    // filters and the rate unchanged would render the kernel the cabinet has.
    if (renderedKernelIsCurrent && request == lastRendered && request.handler == renderHandler)
        markCompleted (version);
    else
        renderLocked (request, version);
}

void ZaridiVA4VIrurazaVazavevar::markCompleted (std::uint64_t version) noexcept
{
    // The version only moves forward, and rendering the same one again wakes nobody. A relaxed
    // read is enough because the callers hold renderLock, so there is one writer at a time.
    if (version > completedVersion.load (std::memory_order_relaxed))
    {
        completedVersion.store (version, std::memory_order_release);
        completedVersion.notify_all();
    }
}

bool ZaridiVA4VIrurazaVazavevar::hasPendingRender() const noexcept
{
    return completedVersion.load (std::memory_order_acquire) < getPostedVersion();
}

void ZaridiVA4VIrurazaVazavevar::RenderClient::renderPending()
{
    const std::lock_guard lock (owner.renderLock);
    // Checked under the lock, because another thread may have rendered the request while this one
    // waited for it.
    if (owner.hasPendingRender())
        owner.renderNewestUnlessRenderedLocked();
}

void ZaridiVA4VIrurazaVazavevar::waitForPendingRender()
{
    // The target is fixed on entry, so requests posted later do not prolong the wait. The caller
    // must not hold renderLock, which the awaited rendering needs.
    const std::uint64_t target = getPostedVersion();
    for (std::uint64_t done = completedVersion.load (std::memory_order_acquire); done < target;
         done = completedVersion.load (std::memory_order_acquire))
        completedVersion.wait (done, std::memory_order_acquire);
}

int ZaridiVA4VIrurazaVazavevar::getRenderCountOnThisThread() noexcept
{
    return rendersOnThisThread;
}

//==================================================================================================
void ZaridiVA4VIrurazaVazavevar::setPostProcessingFilter (const float* kernel, int length)
{
    const std::lock_guard lock (renderLock);
    // Taps beyond the response length are dropped: 2048 taps with responses of 1024 use the first
    // 1024. A null kernel or a length below 1 leaves the filter unchanged.
    const int n = std::min (length, renderHandler != nullptr ? renderHandler->irLength : length);
    if (kernel == nullptr || n < 1)
        return;
    // The same taps again (a program that keeps the cabinet) leave post filter 1 as it is.
    if (!std::equal (kernel, kernel + n, postFilter1Taps.begin(), postFilter1Taps.end()))
    {
        postFilter1.setKernelAndBlockSize (kernel, n, postFilter1.getBlockSize(), postFilterThreshold);
        // Kept in step with the filter, as the comparison above looks at this copy and not at the
        // filter itself.
        postFilter1Taps.assign (kernel, kernel + n);
        renderedKernelIsCurrent = false;
    }
    // Runs on the calling thread in both modes, and does nothing but mark the version when neither
    // taps nor request have changed.
    renderNewestUnlessRenderedLocked();
}

// Leaves post filter 1 neutral, so the result takes effect only when it is passed to
// setPostProcessingFilter(). The output must have room for irLength samples.
void ZaridiVA4VIrurazaVazavevar::getPostProcessingFilterToMatchKernelAtNormalizedPosition (float* output,
                                                                                           const float* target,
                                                                                           int targetLength, float x,
                                                                                           float y, float z, float w)
{
    const std::lock_guard lock (renderLock);
    const RenderRequest newest = readNewestRequest();
    if (newest.handler != renderHandler)
        prepareRenderSide (newest.handler);
    const IRHandler& h = *newest.handler;
    const int length = h.irLength;

    postFilter1.setKernelAndBlockSize (FFTConvolver::dirac, FFTConvolver::neutralLength, postFilterBlockSize, 0.0f);
    postFilter1.clearOverlap();
    // Emptied along with the filter, so that setting the earlier taps again is seen as a change
    // and not skipped.
    postFilter1Taps.clear();
    renderedKernelIsCurrent = false;

    // The blend at the asked position through the post filters (post filter 1 now dirac).
    const Placement p = place (h, x, y, z, w);
    // A local request that is not posted, so the cabinet's own position stays where it is.
    RenderRequest asked{ newest.handler, {}, {} };
    std::copy (std::begin (p.pairs), std::end (p.pairs), asked.pairs);
    std::copy (std::begin (p.weights), std::end (p.weights), asked.weights);
    blendLocked (asked);

    std::vector<float> scratchTarget (static_cast<std::size_t> (std::max (length, 0)), 0.0f);
    std::vector<float> result (scratchTarget.size(), 0.0f);
    // A longer target is cut to the response length, a shorter one is padded with the zeros
    // already there.
    if (target != nullptr && targetLength > 0)
        std::copy (target, target + std::min (targetLength, length), scratchTarget.begin());
    ImpulseResponseFunctions::compensateToMinimumPhase (result.data(), blendBuffer.data(), scratchTarget.data(),
                                                        length);
    std::copy (result.begin(), result.end(), output);

    // Renders without the skip test: the blend buffer now holds the asked position, and the
    // cabinet's kernel was made with the previous post filter 1.
    renderNewestLocked();
}

std::vector<float> ZaridiVA4VIrurazaVazavevar::getPostFilter1Kernel()
{
    const std::lock_guard lock (renderLock);
    // Copied while the lock is held, so the caller's taps stay valid when the filter is set again.
    return { postFilter1.getKernel(), postFilter1.getKernel() + postFilter1.getKernelLength() };
}

//==================================================================================================
void ZaridiVA4VIrurazaVazavevar::onSampleRateChange (float newSampleRate)
{
    cabinet.setSampleRate (newSampleRate);
    const std::lock_guard lock (renderLock);
    // The kernel is resampled to renderRate, so a new rate makes it stale; an unchanged rate keeps
    // it and the rendering below is skipped.
    if (newSampleRate != renderRate)
        renderedKernelIsCurrent = false;
    renderRate = newSampleRate;
    renderNewestUnlessRenderedLocked();
}

void ZaridiVA4VIrurazaVazavevar::onBlockSizeChange (int newBlockSize)
{
    cabinet.setBlockSize (newBlockSize);
}

void ZaridiVA4VIrurazaVazavevar::onMemoryReset()
{
    // In synchronous mode the kernel is in place when refreshIR() returns, so the memory is
    // cleared after it. In worker mode the rendering may finish at any later time, so the memory
    // is cleared first and the request posted afterwards.
    if (renderMode == RenderMode::synchronous)
    {
        refreshIR();
        cabinet.resetMemory();
        return;
    }
    cabinet.resetMemory();
    refreshIR();
}

void ZaridiVA4VIrurazaVazavevar::onProcessMono (float* input, float* output, int numSamples)
{
    // A new handler is taken up between blocks, before any sample is processed. In worker mode
    // this posts a request, so the block may still run with the old kernel; in synchronous mode
    // the rendering happens right here.
    if (handlerHandOver.adoptLatest())
        setIRHandler (handlerHandOver.getCurrent());
    cabinet.processMono (input, output, numSamples);
}

} // namespace Vantor
