#pragma once

#include "VantorLib/core/PackedType.h"

namespace VantorLib
{

/** Four triode grid-current laws evaluated at once, one per lane, each lane with its own parameter record. */
template <typename T, int Set>
class VectorizedTriodeGridCurrentModel
{
public:
    using Packed = PackedType<T, Set>;

    virtual ~VectorizedTriodeGridCurrentModel() = default;

    /** The parameter record of a lane (0 to 3); null for any other index. */
    virtual const T* getParameters (int lane) const noexcept = 0;

    /** Per lane: the grid current for the absolute voltages (Vg, Vk, Vp) and its derivatives by Vg, Vk, Vp. */
    virtual void calculateGridCurrentAndDerivatives (const Packed& vg, const Packed& vk, const Packed& vp,
                                                     Packed& current, Packed& byVg, Packed& byVk,
                                                     Packed& byVp) const noexcept = 0;
};

} // namespace VantorLib
