#pragma once

namespace VantorLib
{

/** The knob shapes of the BrannochReravuZoduzirir head's tone controls, each in single precision in a fixed order
    (the model's sources are compiled without floating-point contraction). The first branch applies up to and
    including 0.5.

    The unlimited shapes are only meant for knob values 0 .. 1; a value outside that range (or NaN) would give a
    negative pot leg, so their input is first brought into 0 .. 1, NaN to 1 (the upper end, as the limited shapes
    send NaN to their upper bound). Values within 0 .. 1 are untouched. */
struct BrannochReravuZoduzirirKnobTapers
{
    /** x brought into [0, 1]; NaN gives 1. */
    static float unitInterval (float x) noexcept
    {
        x = x < 1.0f ? x : 1.0f;
        return x > 0.0f ? x : 0.0f;
    }

    /** (x + x) 0.1 | (x - 0.5) 1.8 + 0.1: 0, 0.1, 1 at 0, 0.5, 1. */
    static float twoSlope (float x) noexcept
    {
        x = unitInterval (x);
        return x <= 0.5f ? (x + x) * 0.1f : (x - 0.5f) * 1.8f + 0.1f;
    }

    /** (x + x) 0.55 | (x - 0.5) 0.9 + 0.55: 0, 0.55, 1. */
    static float crunchMid (float x) noexcept
    {
        x = unitInterval (x);
        return x <= 0.5f ? (x + x) * 0.55f : (x - 0.5f) * 0.9f + 0.55f;
    }

    /** (x + x) 0.45 | (x - 0.5) 1.1 + 0.45: 0, 0.45, 1. */
    static float crunchTreble (float x) noexcept
    {
        x = unitInterval (x);
        return x <= 0.5f ? (x + x) * 0.45f : (x - 0.5f) * 1.1f + 0.45f;
    }
};

} // namespace VantorLib
