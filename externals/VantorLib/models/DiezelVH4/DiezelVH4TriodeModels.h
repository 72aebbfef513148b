#pragma once

#include "VantorLib/models/common/TriodeDeviceConstants.h"

namespace VantorLib::DiezelVH4TriodeModels
{

/** The triode device sets of the VH4 model, shared read-only by every stage of every instance.

    The laws and records are built together on first use (thread-safe static initialisation, in the order tube
    constants, Koren law, Zoelzer law, three-halves-power law, quadratic-to-linear law, records) and never destroyed,
    so they outlive every model. A model's constructor takes them, off the audio thread, before any of its stages
    exists. */

/** rp 62.5 kOhm, Cgk 2.3 pF, Cgp 2.4 pF, Cpk 0.9 pF. */
inline constexpr AmpTriodeConstants::TubeConstants components = AmpTriodeConstants::components;
/** rp 62.5 kOhm and 1 fF for each capacitance. */
inline constexpr AmpTriodeConstants::TubeConstants componentsNoCi = AmpTriodeConstants::componentsNoCi;

const KorenTriodePlateCurrentModel& korenPlateCurrentModel() noexcept;
const ZoelzerTriodeGridCurrentModel& zoelzerGridCurrentModel() noexcept;
const VantorTriodePlateCurrentModel& vantorTriodePlateCurrentModel() noexcept;
const QuadraticToLinearTriodeGridCurrentModel& quadraticToLinearTriodeGridCurrentModel() noexcept;

/** Zoelzer grid law, Koren plate law, components: the two cathode-follower pairs. */
const TriodeModel& compositeModel() noexcept;
/** Quadratic-to-linear grid law, the three-halves-power plate law, components: the first full-Newton stage. */
const TriodeModel& hdModel() noexcept;
/** The laws of hdModel with componentsNoCi: the two second full-Newton stages. */
const TriodeModel& hdModelNoCi() noexcept;

} // namespace VantorLib::DiezelVH4TriodeModels
