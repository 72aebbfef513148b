#pragma once

#include "VantorLib/devices/VectorizedTriodeGridCurrentModel.h"

namespace VantorLib
{

/** The quadratic-to-linear grid law on four lanes, per lane with u = max (Vgk, 0) (0 also for a NaN Vgk):
    Ig = a u^2 + b u + c and dIg/dVg = 2 a u + b for u < Vknee, else value + slope (u - Vknee) and slope; the
    derivative by Vk is the negative, by Vp 0. Below Vgk = 0 the current is c and the derivative b.

    Each lane has its own record {a, b, c, Vknee}; the packed copies (slope, value, Vknee, a, b, c) are refreshed
    whenever a lane is set. */
template <typename T, int Set>
class VectorizedQuadraticToLinearTriodeGridCurrentModel : public VectorizedTriodeGridCurrentModel<T, Set>
{
public:
    using Packed = PackedType<T, Set>;

    struct LaneParameters
    {
        T a = 0;           // amperes per volt^2
        T b = 0;           // siemens
        T c = 0;           // amperes
        T kneeVoltage = 0; // volts
    };

    VectorizedQuadraticToLinearTriodeGridCurrentModel() noexcept = default;

    /** Every lane with the same record. */
    explicit VectorizedQuadraticToLinearTriodeGridCurrentModel (const LaneParameters& all) noexcept
    {
        for (int lane = 0; lane < Packed::numLanes; ++lane)
            setParameters (lane, all);
    }

    /** Sets the record of one lane (0 to 3; other indices are ignored). */
    void setParameters (int lane, const LaneParameters& p) noexcept
    {
        if (lane < 0 || lane >= Packed::numLanes)
            return;
        lanes[lane] = p;
        slope.set (lane, T (2) * p.a * p.kneeVoltage + p.b);
        value.set (lane, p.a * p.kneeVoltage * p.kneeVoltage + p.b * p.kneeVoltage + p.c);
        kneeVoltage.set (lane, p.kneeVoltage);
        a.set (lane, p.a);
        b.set (lane, p.b);
        c.set (lane, p.c);
    }

    const T* getParameters (int lane) const noexcept override
    {
        return lane >= 0 && lane < Packed::numLanes ? &lanes[lane].a : nullptr;
    }

    void calculateGridCurrentAndDerivatives (const Packed& vg, const Packed& vk, const Packed&, Packed& current,
                                             Packed& byVg, Packed& byVk, Packed& byVp) const noexcept override
    {
        const Packed zero (T (0));
        const Packed u = max (vg - vk, zero);
        const auto belowKnee = lessThan (u, kneeVoltage);
        current = select (belowKnee, a * u * u + b * u + c, value + slope * (u - kneeVoltage));
        byVg = select (belowKnee, Packed (T (2)) * a * u + b, slope);
        byVk = -byVg;
        byVp = zero;
    }

private:
    LaneParameters lanes[Packed::numLanes];
    Packed slope, value, kneeVoltage, a, b, c;
};

} // namespace VantorLib
