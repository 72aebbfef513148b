#pragma once

#include "VantorLib/models/common/TriodeDeviceConstants.h"

namespace VantorLib::Peavey5150IITriodeModels
{

/** The triode device sets of the 5150 II model, shared read-only by every stage of every instance.

    The laws and records are built together on first use (thread-safe static initialisation, in the order tube
    constants, laws, records) and never destroyed, so they outlive every model. A model's constructor takes them,
    off the audio thread, before any of its stages exists. */

/** rp 62.5 kOhm, Cgk 2.3 pF, Cgp 2.4 pF, Cpk 0.9 pF. */
inline constexpr AmpTriodeConstants::TubeConstants components = AmpTriodeConstants::components;
/** rp 62.5 kOhm and 1 fF for each capacitance. */
inline constexpr AmpTriodeConstants::TubeConstants componentsNoCi = AmpTriodeConstants::componentsNoCi;

const KorenTriodePlateCurrentModel& korenPlateCurrentModel() noexcept;
const VantorTriodePlateCurrentModel& vantorTriodePlateCurrentModel() noexcept;
const QuadraticToLinearTriodeGridCurrentModel& quadraticToLinearTriodeGridCurrentModel() noexcept;

/** Quadratic-to-linear grid law, Koren plate law, components: the table-based stages, the cathodyne and the
    impedance twins. */
const TriodeModel& compositeModel() noexcept;
/** Quadratic-to-linear grid law, the three-halves-power plate law, componentsNoCi: the full-Newton stages. */
const TriodeModel& hdModelNoCi() noexcept;

} // namespace VantorLib::Peavey5150IITriodeModels
