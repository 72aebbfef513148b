#pragma once

#include "VantorLib/devices/ExactType.h"
#include "VantorLib/devices/QuadraticToLinearTriodeGridCurrentModel.h"
#include "VantorLib/devices/TriodeGridCurrentModel.h"
#include "VantorLib/devices/ZoelzerTriodeGridCurrentModel.h"

namespace VantorLib
{

/** law.calculateGridCurrentDirect (v, vk, r, g), with the two grid laws of the triode records called directly so
    that the closed-form solve inlines into the per-sample code of the table stages. Through the virtual slot the
    call passes v through memory and makes the stage spill its cathode voltage, both on the stage's critical path
    from one sample to the next; inlined, a sample takes about 2 ns less. Any other law takes the virtual call.
    Inlining is forced: with both laws' bodies the function exceeds the compiler's own inlining limits. */
#if defined(__GNUC__)
[[gnu::always_inline]]
#endif
inline double
calculateGridCurrentDirect (const TriodeGridCurrentModel& law, double& v, double vk, double r, double g) noexcept
{
    if (hasExactType<ZoelzerTriodeGridCurrentModel> (law))
        return static_cast<const ZoelzerTriodeGridCurrentModel&> (law)
            .ZoelzerTriodeGridCurrentModel::calculateGridCurrentDirect (v, vk, r, g);
    if (hasExactType<QuadraticToLinearTriodeGridCurrentModel> (law))
        return static_cast<const QuadraticToLinearTriodeGridCurrentModel&> (law)
            .QuadraticToLinearTriodeGridCurrentModel::calculateGridCurrentDirect (v, vk, r, g);
    return law.calculateGridCurrentDirect (v, vk, r, g);
}

} // namespace VantorLib
