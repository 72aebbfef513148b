#pragma once

// The generated tap evaluations of the Purple Nightmare reactive power-amp filter
// (BrannochReravuZoduzirirPowerAmpTap0.cpp and ...Tap2.cpp, written by tools/generators/brannoch_power_amp.py). This
// header includes nothing, so that only a change of the generator's output recompiles those two units.

namespace VantorLib::BrannochReravuZoduzirirPowerAmpTaps
{

/** Positions in the symbol array both evaluations read: the pot legs (ohms), the Sharp capacitor (farads) and the
    eleven network values X0 .. X10. */
enum Symbol
{
    Rml = 0, // master pot, lower leg
    Rmu,     // master pot, upper leg
    Rsh,     // Sharp leg
    Rru,     // Rumble leg
    Csh,     // Sharp capacitor
    X0,
    X1,
    X2,
    X3,
    X4,
    X5,
    X6,
    X7,
    X8,
    X9,
    X10,
    numSymbols
};

/** Tap 0 (ahead of the push-pull stage): writes den[0..10] and num[0..10], ascending powers of s, each exactly once,
    from the 16 symbols. Straight-line arithmetic; no allocation, no branch, no call. */
void evaluateTap0 (const double* symbols, double* den, double* num) noexcept;

/** Tap 2 (after the push-pull stage): as evaluateTap0. */
void evaluateTap2 (const double* symbols, double* den, double* num) noexcept;

} // namespace VantorLib::BrannochReravuZoduzirirPowerAmpTaps
