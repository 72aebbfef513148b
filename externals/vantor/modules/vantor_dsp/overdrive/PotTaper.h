#pragma once

#include "vantor_core/math/Curves.h"

#include <cstdint>

namespace Vantor
{

/** The taper of a potentiometer in the overdrive: maps a knob position 0..1 onto the fraction of the pot's
    resistance, in single precision. Types 1 to 4 are the bent and S-shaped scale curves with factor 5.5, types 5 and
    6 two straight segments meeting at the middle of the travel, and every other type the position itself. */
class PotTaper
{
public:
    PotTaper() = delete;

    static constexpr float bendFactor = 5.5f;

    static float apply (std::int32_t type, float position) noexcept
    {
        switch (type)
        {
        case 1: // x / (5.5 - 4.5 x)
        case 2: // 5.5 x / (4.5 x + 1)
        case 3: // type 1 on the lower half, type 2 on the upper half
        case 4: // type 2 on the lower half, type 1 on the upper half
            return Math::Curves::applyCurve (position, static_cast<ScaleType> (type), bendFactor, 0.0f);
        case 5:
            return position <= 0.5f ? 0.2f * position : 1.8f * (position - 0.5f) + 0.1f;
        case 6:
            return position <= 0.5f ? 1.8f * position : 0.20000005f * (position - 0.5f) + 0.9f;
        default:
            return position;
        }
    }
};

} // namespace Vantor
