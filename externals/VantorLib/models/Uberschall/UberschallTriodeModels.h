#pragma once

#include "VantorLib/models/common/TriodeDeviceConstants.h"

namespace VantorLib::UberschallTriodeModels
{

/** The triode device set of the Uberschall model, shared read-only by every stage of every instance; built on first
    use and never destroyed (see Peavey5150IITriodeModels). */

/** rp 62.5 kOhm, Cgk 2.3 pF, Cgp 2.4 pF, Cpk 0.9 pF. */
inline constexpr AmpTriodeConstants::TubeConstants components = AmpTriodeConstants::components;

const KorenTriodePlateCurrentModel& korenPlateCurrentModel() noexcept;
const ZoelzerTriodeGridCurrentModel& zoelzerGridCurrentModel() noexcept;

/** Zoelzer grid law, Koren plate law, components: every triode-based stage of the model. */
const TriodeModel& compositeModel() noexcept;

} // namespace VantorLib::UberschallTriodeModels
