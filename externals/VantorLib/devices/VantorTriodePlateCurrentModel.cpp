/*
 * Gives the plate current and its partial derivatives one at a time. Each call runs the whole of
 * evaluate again and returns 0 at cut-off, where the derivative factors are not filled in. Unlike
 * the combined function, the derivatives here keep their value where the current is negative.
 */
#include "VantorLib/devices/VantorTriodePlateCurrentModel.h"

#include <cmath>

namespace VantorLib
{

double VantorTriodePlateCurrentModel::calculatePlateCurrent (double vg, double vk, double vp) const noexcept
{
    const Terms t = evaluate (vg, vk, vp);
    return t.cutOff ? 0.0 : t.ip;
}

double VantorTriodePlateCurrentModel::calculatePlateCurrent1stDerivativeByVp (double vg, double vk,
                                                                              double vp) const noexcept
{
    const Terms t = evaluate (vg, vk, vp);
    return t.cutOff ? 0.0 : byVp (t);
}

double VantorTriodePlateCurrentModel::calculatePlateCurrent1stDerivativeByVg (double vg, double vk,
                                                                              double vp) const noexcept
{
    const Terms t = evaluate (vg, vk, vp);
    return t.cutOff ? 0.0 : byVg (t);
}

double VantorTriodePlateCurrentModel::calculatePlateCurrent1stDerivativeByVk (double vg, double vk,
                                                                              double vp) const noexcept
{
    const Terms t = evaluate (vg, vk, vp);
    // Only vg - vk and vp - vk enter the law, so shifting all three voltages together changes
    // nothing and the three derivatives sum to 0.
    return t.cutOff ? 0.0 : -(byVg (t) + byVp (t));
}

} // namespace VantorLib
