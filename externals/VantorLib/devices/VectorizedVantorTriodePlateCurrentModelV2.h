#pragma once

#include "VantorLib/devices/VectorizedTriodePlateCurrentModel.h"

namespace VantorLib
{

/** The three-halves-power triode law on four lanes, without the quadratic grid term, per lane:
    E = mu Vgk + offset + Vpk, S = sqrt (max (E, 0)), Ip = (k0 + k1 Vgk) E S Vpk / (Vknee + Vpk),
    with the derivatives of the scalar combined law for q = 0. Negative currents are not clamped; every output is 0
    in a lane where E <= 0, and a non-finite input gives non-finite outputs in its lane.

    Each lane has its own record {mu, k1, Vknee, k0, offset}; the packed copies of the parameters are refreshed
    whenever a lane is set. */
template <typename T, int Set>
class VectorizedVantorTriodePlateCurrentModelV2 : public VectorizedTriodePlateCurrentModel<T, Set>
{
public:
    using Packed = PackedType<T, Set>;

    struct LaneParameters
    {
        T mu = 0;
        T k1 = 0;          // amperes per volt^2.5
        T kneeVoltage = 0; // volts
        T k0 = 0;          // amperes per volt^1.5
        T offset = 0;      // volts
    };

    VectorizedVantorTriodePlateCurrentModelV2() noexcept = default;

    /** Every lane with the same record. */
    explicit VectorizedVantorTriodePlateCurrentModelV2 (const LaneParameters& all) noexcept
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
        mu.set (lane, p.mu);
        k0.set (lane, p.k0);
        offset.set (lane, p.offset);
        k1.set (lane, p.k1);
        kneeVoltage.set (lane, p.kneeVoltage);
        threeHalvesMu.set (lane, T (1.5) * p.mu);
    }

    const T* getParameters (int lane) const noexcept override
    {
        return lane >= 0 && lane < Packed::numLanes ? &lanes[lane].mu : nullptr;
    }

    void calculatePlateCurrentAndDerivatives (const Packed& vg, const Packed& vk, const Packed& vp, Packed& current,
                                              Packed& byVg, Packed& byVk, Packed& byVp) const noexcept override
    {
        const Packed zero (T (0));
        const Packed vgk = vg - vk;
        const Packed vpk = vp - vk;
        const Packed e = vpk + mu * vgk + offset;
        const auto cutOff = lessOrEqual (e, zero);
        // In a lane at cut-off S = 0, and r is taken as 0 so that a pole of the knee term cannot leak: every
        // product below, and so every output, is then 0.
        const Packed s = sqrt (max (e, zero));
        const Packed m = k0 + k1 * vgk;
        const Packed r = select (cutOff, zero, Packed (T (1)) / (kneeVoltage + vpk));
        const Packed w = vpk * r;  // Vpk / (Vknee + Vpk)
        const Packed ms = m * s;   // m E^0.5
        const Packed mse = ms * e; // m E^1.5
        const Packed ip = mse * w;
        const Packed dg = w * s * (threeHalvesMu * m + k1 * e);
        const Packed dp = r * (mse - ip) + Packed (T (1.5)) * ms * w;
        current = ip;
        byVg = dg;
        byVp = dp;
        byVk = -(dg + dp);
    }

private:
    LaneParameters lanes[Packed::numLanes];
    Packed mu, k0, offset, k1, kneeVoltage;
    Packed threeHalvesMu; // 1.5 mu
};

} // namespace VantorLib
