/*
 * Turns seven knob values into the fourth-order analog transfer function of a tone stack. A knob
 * change first yields circuit values in ohms and farads, then sums of table constants times
 * products of those values, and last the base filter's coefficient update. The two channels run
 * the same code and differ in the constant table their constructor passes. The tables are read by
 * position alone, so the order of their entries and the order of the terms in the coefficient
 * function must change together.
 */
#include "VantorLib/models/MesaTripleCrown/MesaTripleCrownTonestacks.h"

#include "VantorLib/models/MesaTripleCrown/MesaTripleCrownSwitchLaw.h"
#include "VantorLib/models/StageFilterKnobLaw.h"

namespace VantorLib
{
namespace
{
// Per coefficient, the constants of its terms in the order the coefficient function adds them; then C0 and the
// presence pot.
constexpr MesaTripleCrownTonestackConstants tonestackOrangeConstants{
    {
        // a_s[0]
        1,
        4.05e-8,
        // a_s[1]
        1.88e-3,
        4.35e-8,
        4.05e-8,
        4e-8,
        2.35e-8,
        2e-8,
        3.5e-9,
        3e-9,
        5e-10,
        9.4e-13,
        5.315e-16,
        4.1e-16,
        1.415e-16,
        1.215e-16,
        2e-17,
        // a_s[2]
        2.538e-11,
        1.88e-11,
        6.58e-12,
        5.64e-12,
        9.4e-13,
        5.315e-16,
        4.7e-16,
        4.1e-16,
        4e-16,
        1.415e-16,
        1.4e-16,
        1.215e-16,
        1.2e-16,
        7e-17,
        6.15e-17,
        6e-17,
        2.15e-17,
        2e-17,
        1.15e-17,
        1e-17,
        1.5e-18,
        1.222e-20,
        9.4e-21,
        2.82e-21,
        1.43e-24,
        1.23e-24,
        2.6e-25,
        2e-25,
        6e-26,
        // a_s[3]
        6.58e-20,
        5.922e-20,
        5.64e-20,
        1.222e-20,
        9.4e-21,
        2.82e-21,
        1.43e-24,
        1.4e-24,
        1.23e-24,
        1.2e-24,
        2.6e-25,
        2.3e-25,
        2e-25,
        6e-26,
        3e-26,
        2.82e-29,
        6e-34,
        // a_s[4]
        2.82e-29,
        6e-34,
        // b_s[1]
        4.05e-8,
        2.05e-8,
        5e-10,
        // b_s[2]
        9.4e-13,
        4.1e-16,
        1.215e-16,
        6.15e-17,
        2e-17,
        1e-17,
        1.5e-18,
        // b_s[3]
        9.4e-21,
        2.82e-21,
        1.23e-24,
        2e-25,
        6e-26,
        3e-26,
        // b_s[4]
        2.82e-29,
        6e-34,
    },
    1e-8,
    100000.0,
};

// Has to match the other channel's table entry for entry: k[0..1] serve a[0], k[2..16] a[1],
// k[17..45] a[2], k[46..62] a[3], k[63..64] a[4], k[65..67] b[1], k[68..74] b[2], k[75..80] b[3]
// and k[81..82] b[4]. A dropped entry still compiles: the later ones move up one place and k[82]
// becomes zero. One entry too many does not compile.
constexpr MesaTripleCrownTonestackConstants tonestackRedConstants{
    {
        // a_s[0]
        1,
        4.051e-8,
        // a_s[1]
        1.32e-3,
        4.351e-8,
        4.051e-8,
        4e-8,
        2.351e-8,
        2e-8,
        3.51e-9,
        3e-9,
        5.1e-10,
        6.732e-13,
        5.3173e-16,
        4.102e-16,
        1.4193e-16,
        1.2153e-16,
        2.04e-17,
        // a_s[2]
        1.78332e-11,
        1.32e-11,
        4.6332e-12,
        3.96e-12,
        6.732e-13,
        5.3173e-16,
        4.702e-16,
        4.102e-16,
        4e-16,
        1.4193e-16,
        1.404e-16,
        1.2153e-16,
        1.2e-16,
        7.02e-17,
        6.153e-17,
        6e-17,
        2.193e-17,
        2.04e-17,
        1.173e-17,
        1.02e-17,
        1.53e-18,
        8.7516e-21,
        6.732e-21,
        2.0196e-21,
        1.4346e-24,
        1.2306e-24,
        2.652e-25,
        2.04e-25,
        6.12e-26,
        // a_s[3]
        4.6332e-20,
        4.16196e-20,
        3.96e-20,
        8.7516e-21,
        6.732e-21,
        2.0196e-21,
        1.4346e-24,
        1.404e-24,
        1.2306e-24,
        1.2e-24,
        2.652e-25,
        2.346e-25,
        2.04e-25,
        6.12e-26,
        3.06e-26,
        2.0196e-29,
        6.12e-34,
        // a_s[4]
        2.0196e-29,
        6.12e-34,
        // b_s[1]
        4.051e-8,
        2.051e-8,
        5.1e-10,
        // b_s[2]
        6.732e-13,
        4.102e-16,
        1.2153e-16,
        6.153e-17,
        2.04e-17,
        1.02e-17,
        1.53e-18,
        // b_s[3]
        6.732e-21,
        2.0196e-21,
        1.2306e-24,
        2.04e-25,
        6.12e-26,
        3.06e-26,
        // b_s[4]
        2.0196e-29,
        6.12e-34,
    },
    2e-8,
    25000.0,
};
} // namespace

// Keeps a reference to the constants, not a copy, so the table must outlive the filter; the two
// tables above do, being namespace-scope constants.
MesaTripleCrownTonestack::MesaTripleCrownTonestack (float sampleRate, double sourceImpedanceOhms,
                                                    const MesaTripleCrownTonestackConstants& channelConstants)
    : ParametricIIRFilter (sampleRate), zs (sourceImpedanceOhms), constants (channelConstants)
{
    // Runs here, after the member initialisers, because the coefficient function reads zs and
    // constants. During construction the virtual call reaches this class's own version, which the
    // two channel classes do not replace.
    onParameterValueChange();
}

MesaTripleCrownTonestack::~MesaTripleCrownTonestack() = default;

// Reads the seven knobs through their laws and splits each pot into its legs, without changing the
// filter. Ta + Tb stays at 220 kOhm and Va + Vb at 1 MOhm wherever the knobs stand, and the
// coefficient sums rely on neither leg being negative.
MesaTripleCrownTonestack::CircuitValues MesaTripleCrownTonestack::getCircuitValues() const noexcept
{
    const float t0 = StageFilterKnobLaw::linear (parameters[gain]);
    const double t1 = StageFilterKnobLaw::audio (parameters[bass]);
    const double t2 = StageFilterKnobLaw::linear (parameters[mids]);
    const double t3 = StageFilterKnobLaw::linear (parameters[treble]);
    const double t4 = StageFilterKnobLaw::linear (parameters[presence]);
    const double t5 = StageFilterKnobLaw::audio (parameters[volume]);
    const float s = static_cast<float> (mesaTripleCrownSwitchPosition (parameters[presenceStatus]));

    CircuitValues v{};
    // The added capacitance falls linearly to zero at half travel, so both branches meet at C0.
    // With t0 = 0.25, rest is 0.5 and Cg = 110 nF + C0, which is 120 nF for Orange and 130 nF for
    // Red. Without the second branch the factor would turn negative above half travel, and at t0 =
    // 1 Cg would be C0 - 220 nF, a negative capacitance.
    if (t0 < 0.5f)
    {
        const float twice = 2.0f * t0;
        const float rest = 1.0f - twice;
        v.Cg = static_cast<double> (rest) * 2.2e-7 + constants.c0;
    }
    else
    {
        v.Cg = constants.c0;
    }
    const double Bb = t1 * 1000000.0;
    const double Ma = (1.0 - t2) * 25000.0;
    v.Mb = 25000.0 * t2;
    // The upper leg of the mids pot is in series with the bass leg, and the coefficients need only
    // their sum. Since Ma + Mb = 25 kOhm, Bs + Mb is 25 kOhm + Bb whatever the mids knob says.
    v.Bs = Ma + Bb;
    v.Ta = (1.0 - t3) * 220000.0;
    v.Tb = t3 * 220000.0;
    // Counted in megohms: 0 when the switch is on, 100 when it is off. At t4 = 0.5 and switched
    // on, Pr is 22000 + 50000 = 72 kOhm for Orange and 22000 + 12500 = 34.5 kOhm for Red; switched
    // off, the added 100 MOhm outweighs the pot.
    const float off = (1.0f - s) * 100.0f;
    v.Pr = (22000.0 + constants.presencePot * t4) + 1000000.0 * static_cast<double> (off);
    v.Va = (1.0 - t5) * 1000000.0;
    v.Vb = t5 * 1000000.0;
    return v;
}

void MesaTripleCrownTonestack::onParameterValueChange()
{
    const CircuitValues v = getCircuitValues();
    // Short local names let the sums below be compared term by term with the tables. Each k index
    // is used once and in ascending order, so a term added in the middle shifts the later indices
    // here and the entries in both tables.
    const double Zs = zs, Cg = v.Cg, Bs = v.Bs, Mb = v.Mb, Ta = v.Ta, Tb = v.Tb, Pr = v.Pr, Va = v.Va, Vb = v.Vb;
    const double* const k = constants.k;
    double* const a = analogDenominator;
    double* const b = analogNumerator;

    // The common factor is the resistance sum 25 kOhm + Bb + Tb + 1 MOhm, so a[0] does not depend
    // on the mids knob and cannot reach zero, because Va + Vb alone gives 1 MOhm. With Cg at 10
    // nF, Orange has a[0] = (1e-8 + 4.05e-8) times that sum.
    a[0] = k[0] * (Cg * (Bs + Mb + Tb + Va + Vb)) + k[1] * (Bs + Mb + Tb + Va + Vb);
    // Takes k[2] to k[16]. Zs enters from here on, and only in products with Cg. Va and Vb enter
    // each denominator coefficient symmetrically, as their sum, so the volume knob leaves the
    // poles where they are.
    a[1] = k[2] * (Cg * (Bs + Mb + Tb + Va + Vb)) + k[3] * (Cg * Mb * (Va + Vb)) +
           k[4] * (Zs * Cg * (Bs + Mb + Tb + Va + Vb)) + k[5] * (Cg * Mb * Tb) + k[6] * (Cg * Bs * (Va + Vb)) +
           k[7] * (Cg * Bs * (Mb + Tb)) + k[8] * (Cg * Tb * (Va + Vb)) + k[9] * (Cg * Pr * (Bs + Mb + Tb + Va + Vb)) +
           k[10] * (Cg * Ta * (Bs + Mb + Tb + Va + Vb)) + k[11] * (Bs + Mb + Tb + Va + Vb) + k[12] * (Bs * (Va + Vb)) +
           k[13] * (Bs * (Mb + Tb)) + k[14] * (Tb * (Va + Vb)) +
           k[15] * (Pr * Bs + Pr * Mb + Pr * Tb + Pr * Va + Pr * Vb + Mb * Va + Mb * Vb) +
           k[16] * (Bs * Ta + Mb * Ta + Mb * Tb + Ta * Tb + Ta * Va + Ta * Vb);
    // Takes k[17] to k[45]. The terms up to k[37] hold Cg; those from k[38] on do not and remain
    // whatever the gain knob does.
    a[2] = k[17] * (Cg * Bs * (Va + Vb)) + k[18] * (Cg * Bs * (Mb + Tb)) + k[19] * (Cg * (Mb + Tb) * (Va + Vb)) +
           k[20] * (Cg * Pr * (Bs + Mb + Tb + Va + Vb)) + k[21] * (Cg * (Bs + Mb + Tb + Va + Vb) * (Zs + Ta)) +
           k[22] * (Zs * Cg * Bs * (Va + Vb)) + k[23] * (Cg * Bs * Mb * (Va + Vb)) +
           k[24] * (Zs * Cg * Bs * (Mb + Tb)) + k[25] * (Cg * Bs * Mb * Tb) + k[26] * (Zs * Cg * Tb * (Va + Vb)) +
           k[27] * (Cg * Mb * Tb * (Va + Vb)) +
           k[28] * (Cg * (Zs * Pr * Bs + Zs * Pr * Mb + Zs * Pr * Tb + Zs * Pr * Va + Zs * Pr * Vb + Zs * Mb * Va +
                          Zs * Mb * Vb + Pr * Mb * Va + Pr * Mb * Vb)) +
           k[29] * (Cg * Pr * Mb * Tb) + k[30] * (Cg * Bs * Tb * (Va + Vb)) + k[31] * (Cg * Pr * Bs * (Va + Vb)) +
           k[32] * (Cg * Pr * Bs * (Mb + Tb)) + k[33] * (Cg * Mb * Ta * (Va + Vb)) +
           k[34] * (Cg * (Zs * Bs * Ta + Zs * Mb * Ta + Zs * Mb * Tb + Zs * Ta * Tb + Zs * Ta * Va + Zs * Ta * Vb +
                          Mb * Ta * Tb)) +
           k[35] * (Cg * Bs * Ta * (Va + Vb)) + k[36] * (Cg * Bs * Ta * (Mb + Tb)) +
           k[37] * (Cg * (Pr * Bs * Ta + Pr * Mb * Ta + Pr * Ta * Tb + Pr * Ta * Va + Pr * Ta * Vb + Pr * Tb * Va +
                          Pr * Tb * Vb + Ta * Tb * Va + Ta * Tb * Vb)) +
           k[38] * (Bs * (Va + Vb)) + k[39] * (Bs * (Mb + Tb)) +
           k[40] * (Pr * Bs + Pr * Mb + Pr * Tb + Pr * Va + Pr * Vb + Mb * Va + Mb * Vb + Tb * Va + Tb * Vb) +
           k[41] * (Bs * Tb * (Va + Vb)) + k[42] * (Bs * (Pr * Mb + Pr * Tb + Pr * Va + Pr * Vb + Mb * Va + Mb * Vb)) +
           k[43] * (Bs * Ta * (Va + Vb)) + k[44] * (Bs * (Mb * Ta + Mb * Tb + Ta * Tb)) +
           k[45] *
               (Pr * Bs * Ta + Pr * Mb * Ta + Pr * Mb * Tb + Pr * Ta * Tb + Pr * Ta * Va + Pr * Ta * Vb + Pr * Tb * Va +
                Pr * Tb * Vb + Mb * Ta * Va + Mb * Ta * Vb + Mb * Tb * Va + Mb * Tb * Vb + Ta * Tb * Va + Ta * Tb * Vb);
    // Takes k[46] to k[62]; the last two terms are the ones without Cg.
    a[3] = k[46] * (Cg * Bs * (Mb + Tb) * (Va + Vb)) + k[47] * (Cg * Pr * Bs * (Va + Vb)) +
           k[48] * (Cg * Pr * Bs * (Mb + Tb)) + k[49] * (Cg * Bs * (Zs + Ta) * (Va + Vb)) +
           k[50] * (Cg * Bs * (Mb + Tb) * (Zs + Ta)) +
           k[51] * (Cg * (Zs * Pr * Bs + Zs * Pr * Mb + Zs * Pr * Tb + Zs * Pr * Va + Zs * Pr * Vb + Zs * Mb * Va +
                          Zs * Mb * Vb + Zs * Tb * Va + Zs * Tb * Vb + Pr * Bs * Ta + Pr * Mb * Ta + Pr * Mb * Va +
                          Pr * Mb * Vb + Pr * Ta * Tb + Pr * Ta * Va + Pr * Ta * Vb + Pr * Tb * Va + Pr * Tb * Vb +
                          Mb * Ta * Va + Mb * Ta * Vb + Ta * Tb * Va + Ta * Tb * Vb)) +
           k[52] * (Zs * Cg * Bs * Tb * (Va + Vb)) + k[53] * (Cg * Bs * Mb * Tb * (Va + Vb)) +
           k[54] * (Cg * Bs *
                    (Zs * Pr * Mb + Zs * Pr * Tb + Zs * Pr * Va + Zs * Pr * Vb + Zs * Mb * Va + Zs * Mb * Vb +
                     Pr * Mb * Va + Pr * Mb * Vb)) +
           k[55] * (Cg * Pr * Bs * Mb * Tb) + k[56] * (Zs * Cg * Bs * Ta * (Va + Vb)) +
           k[57] * (Cg * Bs * Mb * Ta * (Va + Vb)) +
           k[58] * (Cg * Bs * (Zs * Mb * Ta + Zs * Mb * Tb + Zs * Ta * Tb + Mb * Ta * Tb)) +
           k[59] * (Cg *
                    (Zs * Pr * Bs * Ta + Zs * Pr * Mb * Ta + Zs * Pr * Mb * Tb + Zs * Pr * Ta * Tb + Zs * Pr * Ta * Va +
                     Zs * Pr * Ta * Vb + Zs * Pr * Tb * Va + Zs * Pr * Tb * Vb + Zs * Mb * Ta * Va + Zs * Mb * Ta * Vb +
                     Zs * Mb * Tb * Va + Zs * Mb * Tb * Vb + Zs * Ta * Tb * Va + Zs * Ta * Tb * Vb + Pr * Mb * Ta * Tb +
                     Pr * Mb * Ta * Va + Pr * Mb * Ta * Vb + Pr * Mb * Tb * Va + Pr * Mb * Tb * Vb + Mb * Ta * Tb * Va +
                     Mb * Ta * Tb * Vb)) +
           k[60] * (Cg * Bs *
                    (Pr * Mb * Ta + Pr * Ta * Tb + Pr * Ta * Va + Pr * Ta * Vb + Pr * Tb * Va + Pr * Tb * Vb +
                     Ta * Tb * Va + Ta * Tb * Vb)) +
           k[61] * (Bs * (Pr * Mb + Pr * Tb + Pr * Va + Pr * Vb + Mb * Va + Mb * Vb + Tb * Va + Tb * Vb)) +
           k[62] * (Bs * (Pr * Mb * Ta + Pr * Mb * Tb + Pr * Ta * Tb + Pr * Ta * Va + Pr * Ta * Vb + Pr * Tb * Va +
                          Pr * Tb * Vb + Mb * Ta * Va + Mb * Ta * Vb + Mb * Tb * Va + Mb * Tb * Vb + Ta * Tb * Va +
                          Ta * Tb * Vb));
    // Takes k[63] and k[64]. Both terms hold Cg * Bs, as do both terms of b[4], so these two
    // values cancel in the high-frequency limit b[4] / a[4].
    a[4] =
        k[63] *
            (Cg * Bs *
             (Zs * Pr * Mb + Zs * Pr * Tb + Zs * Pr * Va + Zs * Pr * Vb + Zs * Mb * Va + Zs * Mb * Vb + Zs * Tb * Va +
              Zs * Tb * Vb + Pr * Mb * Ta + Pr * Mb * Va + Pr * Mb * Vb + Pr * Ta * Tb + Pr * Ta * Va + Pr * Ta * Vb +
              Pr * Tb * Va + Pr * Tb * Vb + Mb * Ta * Va + Mb * Ta * Vb + Ta * Tb * Va + Ta * Tb * Vb)) +
        k[64] * (Cg * Bs *
                 (Zs * Pr * Mb * Ta + Zs * Pr * Mb * Tb + Zs * Pr * Ta * Tb + Zs * Pr * Ta * Va + Zs * Pr * Ta * Vb +
                  Zs * Pr * Tb * Va + Zs * Pr * Tb * Vb + Zs * Mb * Ta * Va + Zs * Mb * Ta * Vb + Zs * Mb * Tb * Va +
                  Zs * Mb * Tb * Vb + Zs * Ta * Tb * Va + Zs * Ta * Tb * Vb + Pr * Mb * Ta * Tb + Pr * Mb * Ta * Va +
                  Pr * Mb * Ta * Vb + Pr * Mb * Tb * Va + Pr * Mb * Tb * Vb + Mb * Ta * Tb * Va + Mb * Ta * Tb * Vb));
    // Takes k[65] to k[67]. Every numerator term, here and in b[2] to b[4], has the factor Cg *
    // Vb. As the denominator sees only Va + Vb, volume acts as a pure gain: Vb = 250 kOhm gives
    // half the output of Vb = 500 kOhm, with the same frequency response.
    b[1] = k[65] * (Cg * Mb * Vb) + k[66] * (Cg * Bs * Vb) + k[67] * (Cg * Tb * Vb);
    b[2] = k[68] * (Cg * Vb * (Bs + Mb + Tb)) + k[69] * (Cg * Bs * Mb * Vb) + k[70] * (Cg * Pr * Mb * Vb) +
           k[71] * (Cg * Pr * Bs * Vb) + k[72] * (Cg * Mb * Vb * (Ta + Tb)) + k[73] * (Cg * Bs * Vb * (Ta + Tb)) +
           k[74] * (Cg * Pr * Tb * Vb);
    b[3] = k[75] * (Cg * Bs * Vb * (Mb + Tb)) + k[76] * (Cg * Pr * Vb * (Bs + Mb + Tb)) +
           k[77] * (Cg * Pr * Bs * Mb * Vb) + k[78] * (Cg * Bs * Mb * Vb * (Ta + Tb)) +
           k[79] * (Cg * Pr * Mb * Vb * (Ta + Tb)) + k[80] * (Cg * Pr * Bs * Vb * (Ta + Tb));
    // Takes k[81] and k[82], the end of the table.
    b[4] = k[81] * (Cg * Pr * Bs * Vb * (Mb + Tb)) + k[82] * (Cg * Pr * Bs * Mb * Vb * (Ta + Tb));
    b[0] = 0.0;

    // Has to come last, once all ten analog coefficients are written, or the digital filter would
    // mix old and new knob settings.
    updateCoefficients();
}

// The body is empty because the base constructor has already computed the coefficients from the
// table passed here.
MesaTripleCrownTonestackOrange::MesaTripleCrownTonestackOrange (float sampleRate, double sourceImpedanceOhms)
    : MesaTripleCrownTonestack (sampleRate, sourceImpedanceOhms, tonestackOrangeConstants)
{
}

MesaTripleCrownTonestackOrange::~MesaTripleCrownTonestackOrange() = default;

MesaTripleCrownTonestackRed::MesaTripleCrownTonestackRed (float sampleRate, double sourceImpedanceOhms)
    : MesaTripleCrownTonestack (sampleRate, sourceImpedanceOhms, tonestackRedConstants)
{
}

MesaTripleCrownTonestackRed::~MesaTripleCrownTonestackRed() = default;

} // namespace VantorLib
