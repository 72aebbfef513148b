#pragma once

#include "VantorLib/models/common/TriodeDeviceConstants.h"

namespace VantorLib::MesaTripleCrownTriodeModels
{

/** The triode device sets of the Triple Crown model, shared read-only by every stage of every instance; built on
    first use and never destroyed (see Peavey5150IITriodeModels). */

/** rp 62.5 kOhm, Cgk 2.3 pF, Cgp 2.4 pF, Cpk 0.9 pF. */
inline constexpr AmpTriodeConstants::TubeConstants components = AmpTriodeConstants::components;
/** rp 62.5 kOhm and 1 fF for each capacitance. */
inline constexpr AmpTriodeConstants::TubeConstants componentsNoCi = AmpTriodeConstants::componentsNoCi;

const KorenTriodePlateCurrentModel& korenPlateCurrentModel() noexcept;
const ZoelzerTriodeGridCurrentModel& zoelzerGridCurrentModel() noexcept;
const VantorTriodePlateCurrentModel& vantorTriodePlateCurrentModel() noexcept;
const QuadraticToLinearTriodeGridCurrentModel& quadraticToLinearTriodeGridCurrentModel() noexcept;

/** Zoelzer grid law, Koren plate law, components: the impedance twins and the cathode follower. */
const TriodeModel& compositeModel() noexcept;
/** Quadratic-to-linear grid law, the three-halves-power plate law, components: triode stage 3. */
const TriodeModel& compositeModelVantor() noexcept;
/** Quadratic-to-linear grid law, the three-halves-power plate law, componentsNoCi: the full-Newton stages. */
const TriodeModel& hdModelNoCi() noexcept;

} // namespace VantorLib::MesaTripleCrownTriodeModels
