#pragma once

#include "VantorLib/devices/QuadraticToLinearTriodeGridCurrentModel.h"
#include "VantorLib/devices/TriodeModel.h"
#include "VantorLib/devices/VantorTriodePlateCurrentModel.h"
#include "VantorLib/devices/VectorizedQuadraticToLinearTriodeGridCurrentModel.h"
#include "VantorLib/devices/VectorizedTriodeModel.h"
#include "VantorLib/devices/VectorizedVantorTriodePlateCurrentModelV2.h"

namespace VantorLib
{

/** The triode device sets of the BrannochReravuZoduzirir head, shared read-only by every instance of the model.

    Each object is built on first use inside a function-local static (thread-safe initialisation, no order
    dependence between units) and lives until the program ends; the model's constructor takes their addresses, so
    they exist before any model does and are never built on the audio thread. The records of constants are
    constant-initialised. */
namespace BrannochReravuZoduzirirTriodeModels
{

using QuadVectorizedGridLaw = VectorizedQuadraticToLinearTriodeGridCurrentModel<double, InstructionSet::sse2>;
using QuadVectorizedPlateLaw = VectorizedVantorTriodePlateCurrentModelV2<double, InstructionSet::sse2>;

/** The four tube constants of every set: plate resistance (ohms), then the grid-to-cathode, grid-to-plate and
    plate-to-cathode capacitances (farads). The circuits of this head read only the laws of a set. */
inline constexpr double tubeConstants[4] = { 62500.0, 2.3e-12, 2.4e-12, 9e-13 };

/** The per-lane records of the four-lane grid law {a, b, Ig0, knee}; its derived knee slope and knee current are
    computed per lane from these when the law is built. */
inline constexpr QuadVectorizedGridLaw::LaneParameters quadQuadraticToLinearModels[4] = {
    { 0.0002152147111422227, 0.0, 0.0, 5.0 },
    { 0.0002152147111422227, 0.0, 0.0, 5.0 },
    { 0.0002152147111422227, 0.0, 0.0, 5.0 },
    { 0.0002152147111422227, 0.0, 0.0, 5.0 },
};

/** The per-lane records of the four-lane plate law {mu, gridSlope, kneeVoltage, perveance, offsetVoltage}: the
    scalar law's constants without its quadratic grid term, with values of their own. */
inline constexpr QuadVectorizedPlateLaw::LaneParameters quadVantorModels[4] = {
    { 79.334984, 2.202666576e-07, 0.42, 1.6743249000000001e-06, 14.645 },
    { 79.334984, 2.202666576e-07, 0.42, 1.6743249000000001e-06, 14.645 },
    { 79.334984, 2.202666576e-07, 0.42, 1.6743249000000001e-06, 14.645 },
    { 79.334984, 2.202666576e-07, 0.42, 1.6743249000000001e-06, 14.645 },
};

/** The scalar grid law of hdModel: a 0.0002152147111422227, b 0, Ig0 0, knee 5 V. */
const QuadraticToLinearTriodeGridCurrentModel& quadraticToLinearTriodeGridCurrentModel() noexcept;

/** The scalar plate law of hdModel: mu 89.5544, gridSlope 4.171717e-08, kneeVoltage 4.2, perveance 1.09433e-06,
    offsetVoltage 50.5, gridQuadratic 0.16. */
const VantorTriodePlateCurrentModel& vantorTriodePlateCurrentModel() noexcept;

/** The scalar set of the two clean circuits: the two laws above and tubeConstants. */
const TriodeModel& hdModel() noexcept;

/** The four-lane laws and the two four-lane sets of the lead core built for one instruction set from the records
    above. Sets A (first triode of each lane) and B (second triode) are two records pointing to the same two law
    objects. The shared objects are the SSE2 instance (vectorizedLeadDeviceSets<2>); the portable instance gives the
    same bits and serves the null test of the two builds. Not copyable: the sets point into the object. */
template <int Set>
struct VectorizedLeadDeviceSets
{
    VectorizedQuadraticToLinearTriodeGridCurrentModel<double, Set> gridLaw;
    VectorizedVantorTriodePlateCurrentModelV2<double, Set> plateLaw;
    VectorizedTriodeModel<double, Set> setA;
    VectorizedTriodeModel<double, Set> setB;

    VectorizedLeadDeviceSets() noexcept
    {
        for (int lane = 0; lane < 4; ++lane)
        {
            const auto& g = quadQuadraticToLinearModels[lane];
            gridLaw.setParameters (lane, { g.a, g.b, g.c, g.kneeVoltage });
            const auto& p = quadVantorModels[lane];
            plateLaw.setParameters (lane, { p.mu, p.k1, p.kneeVoltage, p.k0, p.offset });
        }
        VectorizedTriodeModel<double, Set>* sets[] = { &setA, &setB };
        for (auto* set : sets)
        {
            set->gridCurrentModel = &gridLaw;
            set->plateCurrentModel = &plateLaw;
            for (auto& constants : set->lanes)
                constants = { tubeConstants[0], tubeConstants[1], tubeConstants[2], tubeConstants[3] };
        }
    }

    VectorizedLeadDeviceSets (const VectorizedLeadDeviceSets&) = delete;
    VectorizedLeadDeviceSets& operator= (const VectorizedLeadDeviceSets&) = delete;
};

/** The one instance per instruction set, built on first use. */
template <int Set>
const VectorizedLeadDeviceSets<Set>& vectorizedLeadDeviceSets() noexcept
{
    static const VectorizedLeadDeviceSets<Set> sets;
    return sets;
}

/** The shared four-lane grid law of the lead core (every lane as quadQuadraticToLinearModels). */
const QuadVectorizedGridLaw& quadVectorizedQuadraticToLinearTriodeGridCurrentModel() noexcept;

/** The shared four-lane plate law of the lead core (every lane as quadVantorModels). */
const QuadVectorizedPlateLaw& quadVectorizedVantorTriodePlateCurrentModel() noexcept;

/** The sets of the lead core's first (A) and second (B) triode: the same two law objects, tubeConstants per lane. */
const VectorizedTriodeModel<double, InstructionSet::sse2>& vectorizedTriodeModelDualLeadA() noexcept;
const VectorizedTriodeModel<double, InstructionSet::sse2>& vectorizedTriodeModelDualLeadB() noexcept;

} // namespace BrannochReravuZoduzirirTriodeModels
} // namespace VantorLib
