#pragma once

#include "VantorLib/models/common/TriodeDeviceConstants.h"

namespace VantorLib::AmpegSVTTriodeModels
{

/** The triode device set of the SVT model, shared read-only by its three triode stages and by every instance.

    Built on first use (thread-safe static initialisation, in the order tube constants, Koren plate law with its
    reciprocals, Zoelzer grid law, the composite record) and never destroyed, so it outlives every model. A model's
    constructor takes it, off the audio thread, before any of its stages exists. */

/** rp 62.5 kOhm, Cgk 2.3 pF, Cgp 2.4 pF, Cpk 0.9 pF. */
inline constexpr AmpTriodeConstants::TubeConstants components = AmpTriodeConstants::components;

/** mu 94.08, Ex 1.4, Kg1 1770, Kp 630, Kvb 216, grid offset 0.424 V (and 1/mu, 1/Kg1, 1/Kp). */
const KorenTriodePlateCurrentModel& korenPlateCurrentModel() noexcept;
/** Exponent 1.156, conductance factor 3.263e-4, smoothing factor 11.99, offset current 0. */
const ZoelzerTriodeGridCurrentModel& zoelzerGridCurrentModel() noexcept;

/** Zoelzer grid law, Koren plate law, components: the follower pair, the triode stage and the cathodyne. */
const TriodeModel& compositeModel() noexcept;

} // namespace VantorLib::AmpegSVTTriodeModels
