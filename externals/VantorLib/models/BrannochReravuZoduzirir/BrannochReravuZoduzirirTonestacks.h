#pragma once

#include "VantorLib/filters/ParametricIIRFilter.h"

namespace VantorLib
{

/** The BrannochReravuZoduzirir head's lead-channel tone stack with the treble-capacitor switch: a fourth-order
    passive network driven through sourceResistance. Knobs: 0 bass and 3 volume (reciprocal taper, limited to
    0.005 .. 0.995), 1 mid and 2 treble (limited), 4 the switch (750 pF from 0.5, else 500 pF); 0.5 each at
    construction.

    onParameterValueChange() is the coefficient function: tapers in single precision, legs in double, the network's
    denominator and numerator as generated straight-line sums (BrannochReravuZoduzirirTonestackPolynomials.cpp,
    written by tools/generators/brannoch_tonestacks.py), the transform of order 4 at getSampleRate(), the
    listeners. Numerator terms 0 and 1 are 0. It allocates nothing. */
class BrannochReravuZoduzirirLeadTonestack final
    : public ParametricIIRFilter<double, 4, 5, TDFII, ZTransformMethod::bilinear>
{
public:
    static constexpr double defaultSourceResistance = 2720.9246327955693; // ohms

    /** The symbols of the generated polynomials: ohms and farads. */
    struct Legs
    {
        double Rs, C1, Rtu, Rtl, Rbm, Rml, Rvu, Rvl;
    };

    explicit BrannochReravuZoduzirirLeadTonestack (float sampleRate,
                                                   double sourceResistanceOhms = defaultSourceResistance);
    ~BrannochReravuZoduzirirLeadTonestack() override;

    void onParameterValueChange() override;

    /** The legs at the present knob values. */
    Legs getLegs() const noexcept;

    /** D and N (ascending powers of s, 5 values each) of the network (generated). */
    static void evaluatePolynomials (const Legs& legs, double* denominator, double* numerator) noexcept;

    double getSourceResistance() const noexcept { return sourceResistance; }

private:
    double sourceResistance; // ohms
};

/** The crunch tone stack: a sixth-order network driven through sourceResistance, stored scaled by the constant
    405219.812320161 (which cancels in the transfer function). Knobs: 0 the treble-capacitor switch (500 pF from
    0.5, else 250 pF), 1 bass and 4 volume (two-slope taper), 2 mid and 3 treble (the crunch tapers); none is
    limited, so volume 0 gives a zero numerator and a fifth-order denominator. Knob values outside 0 .. 1 are
    brought into that range first (see BrannochReravuZoduzirirKnobTapers). Numerator terms 0 and 6 are 0. */
class BrannochReravuZoduzirirCrunchTonestack final
    : public ParametricIIRFilter<double, 6, 5, TDFII, ZTransformMethod::bilinear>
{
public:
    static constexpr double defaultSourceResistance = 2720.9246327955693; // ohms

    struct Legs
    {
        double Rs, C1, Rtu, Rtl, Rb, Rm, Rvu, Rvl;
    };

    explicit BrannochReravuZoduzirirCrunchTonestack (float sampleRate,
                                                     double sourceResistanceOhms = defaultSourceResistance);
    ~BrannochReravuZoduzirirCrunchTonestack() override;

    void onParameterValueChange() override;

    Legs getLegs() const noexcept;

    /** The scaled D and N (7 values each), generated. */
    static void evaluatePolynomials (const Legs& legs, double* denominator, double* numerator) noexcept;

    double getSourceResistance() const noexcept { return sourceResistance; }

private:
    double sourceResistance; // ohms
};

/** The clean channel's tone stack, kept by the head although no parameter reaches it and nothing runs it: with its
    knobs at 0.5 and its source resistance of 48672.566371681416 ohms its network has the fixed fifth-order function
    below, which the coefficient function writes whatever the knobs hold, then transforms and announces. */
class BrannochReravuZoduzirirCleanTonestack final
    : public ParametricIIRFilter<double, 5, 4, TDFII, ZTransformMethod::bilinear>
{
public:
    static constexpr double defaultSourceResistance = 48672.566371681416; // ohms

    static constexpr double denominator[6] = { 96549.36575460438,    1848.3129953749212,    9.655170198047367,
                                               0.008208611161380145, 5.959582523924009e-07, 8.495739640009449e-12 };
    static constexpr double numerator[6] = { 0.0,
                                             18.55428945210823,
                                             0.15670478880252456,
                                             3.942785550878613e-05,
                                             1.919545136833892e-08,
                                             1.7059364442600612e-15 };

    explicit BrannochReravuZoduzirirCleanTonestack (float sampleRate,
                                                    double sourceResistanceOhms = defaultSourceResistance);
    ~BrannochReravuZoduzirirCleanTonestack() override;

    void onParameterValueChange() override;

    double getSourceResistance() const noexcept { return sourceResistance; }

private:
    double sourceResistance; // ohms
};

} // namespace VantorLib
