#include "VantorLib/models/BrannochReravuZoduzirir/CleanCircuitSolver.h"

#include "VantorLib/devices/ExactType.h"
#include "VantorLib/devices/QuadraticToLinearTriodeGridCurrentModel.h"
#include "VantorLib/devices/VantorTriodePlateCurrentModel.h"
#include "VantorLib/models/BrannochReravuZoduzirir/NodalNewtonScheme.h"

#include <cmath>
#include <type_traits>
#include <utility>

namespace VantorLib
{

namespace
{

/** A triode law's current and its derivatives by grid, cathode and plate voltage. */
struct CleanLawValues
{
    double current, byVg, byVk, byVp;
};

struct CleanTriodeValues
{
    CleanLawValues gridA, plateA, gridB, plateB;
};

/** What one iteration knows of the capacitors: each one's capacitance as far as it is in circuit (0 for an empty
    slot or a zero rate), its companion conductance g, its history i (0 when it is out of circuit, so that it
    carries nothing), its voltage at the previous sample and its present current. */
template <int M>
struct Capacitors
{
    double capacitance[M];
    double g[M];
    double history[M];
    double acrossBefore[M];
    double current[M];
};

#if defined(__GNUC__)
#define VANTORLIB_CLEAN_INLINE [[gnu::always_inline]] inline
#define VANTORLIB_CLEAN_LAMBDA_INLINE __attribute__ ((always_inline))
#else
#define VANTORLIB_CLEAN_INLINE inline
#define VANTORLIB_CLEAN_LAMBDA_INLINE
#endif

template <typename F, int... I>
VANTORLIB_CLEAN_INLINE void forEachIndex (F& f, std::integer_sequence<int, I...>) noexcept
{
    (f (std::integral_constant<int, I>()), ...);
}

/** f (0), ..., f (M - 1) with each index a compile-time constant, so that the capacitor tables fold away. */
template <int M, typename F>
VANTORLIB_CLEAN_INLINE void forEachCapacitor (F&& f) noexcept
{
    forEachIndex (f, std::make_integer_sequence<int, M>());
}

template <int Terminal>
VANTORLIB_CLEAN_INLINE double terminalVoltage (const double* v, double x) noexcept
{
    if constexpr (Terminal == CleanCircuitTerminal::ground)
        return 0.0;
    else if constexpr (Terminal == CleanCircuitTerminal::input)
        return x;
    else
        return v[Terminal];
}

/** The voltage from terminal a to terminal b of capacitor m at the node voltages v and input x. */
template <typename Circuit, int M>
VANTORLIB_CLEAN_INLINE double across (const double* v, double x) noexcept
{
    constexpr auto c = Circuit::capacitors[M];
    return terminalVoltage<c.from> (v, x) - terminalVoltage<c.to> (v, x);
}

/** The voltages of the previous sample across each capacitor: fixed within a sample. */
template <typename Circuit, typename Solver>
VANTORLIB_CLEAN_INLINE void previousAcross (const Solver& s, double (&acrossBefore)[Circuit::numCapacitors]) noexcept
{
    double p[Circuit::numNodes];
    for (int n = 0; n < Circuit::numNodes; ++n)
        p[n] = s.nodeVoltages[n].previousVoltages;
    forEachCapacitor<Circuit::numCapacitors> ([&] (auto m) VANTORLIB_CLEAN_LAMBDA_INLINE
                                              { acrossBefore[m] = across<Circuit, m> (p, s.previousInput); });
}

/** The companion conductances and histories from the present components and rate. */
template <typename Circuit, typename Solver>
VANTORLIB_CLEAN_INLINE void companions (const Solver& s, Capacitors<Circuit::numCapacitors>& caps) noexcept
{
    const double fs = static_cast<double> (s.sampleRate);
    forEachCapacitor<Circuit::numCapacitors> (
        [&] (auto m) VANTORLIB_CLEAN_LAMBDA_INLINE
        {
            // A capacitor is out of circuit when its slot is empty, and also at a zero rate: its companion
            // conductance is then 0, and its history must not stay behind as a current source (which would flip
            // its sign at every commit).
            const double capacitance = s.components[Circuit::capacitors[m].slot];
            const double g = capacitance != 0.0 ? NodalNewton::companionConductance (capacitance, fs) : 0.0;
            const bool present = g != 0.0; // a NaN rate keeps it, and the NaN fails the sample
            caps.capacitance[m] = present ? capacitance : 0.0;
            caps.g[m] = present ? g : 0.0;
            caps.history[m] = present ? s.capacitorCurrents[m] : 0.0;
        });
}

/** The capacitor currents at the node voltages v. */
template <typename Circuit>
VANTORLIB_CLEAN_INLINE void companionCurrents (const double* v, double x,
                                               Capacitors<Circuit::numCapacitors>& caps) noexcept
{
    forEachCapacitor<Circuit::numCapacitors> (
        [&] (auto m) VANTORLIB_CLEAN_LAMBDA_INLINE
        {
            caps.current[m] = NodalNewton::companionCurrent (caps.capacitance[m], caps.g[m], across<Circuit, m> (v, x),
                                                             caps.acrossBefore[m], caps.history[m]);
        });
}

/** Both laws of a device set at one operating point. The laws of this head's device set are called directly
    (inlined) when the set holds exactly those types; any other law goes through its virtual function. */
VANTORLIB_CLEAN_INLINE void evaluate (const TriodeModel& set, double vg, double vk, double vp, CleanLawValues& grid,
                                      CleanLawValues& plate) noexcept
{
    const TriodeGridCurrentModel& gridLaw = *set.gridCurrentModel;
    if (hasExactType<QuadraticToLinearTriodeGridCurrentModel> (gridLaw))
        static_cast<const QuadraticToLinearTriodeGridCurrentModel&> (gridLaw)
            .QuadraticToLinearTriodeGridCurrentModel::calculateGridCurrentAndDerivatives (
                vg, vk, vp, grid.current, grid.byVg, grid.byVk, grid.byVp);
    else
        gridLaw.calculateGridCurrentAndDerivatives (vg, vk, vp, grid.current, grid.byVg, grid.byVk, grid.byVp);

    const TriodePlateCurrentModel& plateLaw = *set.plateCurrentModel;
    if (hasExactType<VantorTriodePlateCurrentModel> (plateLaw))
        static_cast<const VantorTriodePlateCurrentModel&> (plateLaw)
            .VantorTriodePlateCurrentModel::calculatePlateCurrentAndDerivatives (vg, vk, vp, plate.current, plate.byVg,
                                                                                 plate.byVk, plate.byVp);
    else
        plateLaw.calculatePlateCurrentAndDerivatives (vg, vk, vp, plate.current, plate.byVg, plate.byVk, plate.byVp);
}

// --- circuit 1 --------------------------------------------------------------------------------------------------

using Circuit1 = BrannochReravuZoduzirirCleanCircuit1;
using Caps1 = Capacitors<Circuit1::numCapacitors>;

/** Capacitor states of circuit 1 by the element they model. */
enum Cap1
{
    shuntA1,
    gridPlateA1,
    couplingA1,
    bypassA1,
    treble1,
    bright1,
    bass1,
    mid1,
    gridPlateB1,
    shuntB1,
    couplingB1,
    bypassB1
};

/** Nodes 3, 7 and 11 from their linear equations F3 = F7 = F11 = 0, and their derivatives by the variables they
    follow. */
struct Linear1
{
    double v3, by2Of3, by4Of3;
    double v7, by6Of7, by5Of7;
    double v11, by9Of11;
};

template <typename Solver>
VANTORLIB_CLEAN_INLINE Linear1 linearNodes1 (const Solver& s, const double* v, const Caps1& caps) noexcept
{
    const double* c = s.components;
    const auto previous = [&s] (int n) { return s.nodeVoltages[n].previousVoltages; };
    Linear1 l;
    const double g10 = caps.g[treble1], g17 = caps.g[mid1], g23 = caps.g[couplingB1];
    const double d3 = g10 + c[11];
    l.v3 = (g10 * (v[2] - previous (2) + previous (3)) - caps.history[treble1] + c[11] * v[4]) / d3;
    l.by2Of3 = g10 / d3;
    l.by4Of3 = c[11] / d3;
    const double d7 = g17 + c[16] + c[18];
    l.v7 = (g17 * (v[6] - previous (6) + previous (7)) - caps.history[mid1] + c[16] * v[5]) / d7;
    l.by6Of7 = g17 / d7;
    l.by5Of7 = c[16] / d7;
    const double d11 = g23 + c[26];
    l.v11 = (g23 * (v[9] - previous (9) + previous (11)) - caps.history[couplingB1]) / d11;
    l.by9Of11 = g23 / d11;
    return l;
}

VANTORLIB_CLEAN_INLINE void triodes1 (const TriodeModel& a, const TriodeModel& b, const double* v, double x,
                                      CleanTriodeValues& t) noexcept
{
    evaluate (a, x, v[1], v[0], t.gridA, t.plateA);
    evaluate (b, v[8], v[10], v[9], t.gridB, t.plateB);
}

VANTORLIB_CLEAN_INLINE void residuals1 (const double* c, const double* v, const double* i, const CleanTriodeValues& t,
                                        double* f) noexcept
{
    const double ipA = t.plateA.current, igA = t.gridA.current, ipB = t.plateB.current, igB = t.gridB.current;
    f[0] = c[2] * (c[0] - v[0]) + i[0] + i[1] - i[2] - ipA;
    f[1] = igA + ipA - c[6] * v[1] - i[3];
    f[2] = i[2] - c[8] * (v[2] - v[6]) - c[9] * v[2] - i[4];
    f[3] = i[4] - c[11] * (v[3] - v[4]);
    f[4] = c[11] * (v[3] - v[4]) - c[12] * (v[4] - v[8]) - c[13] * (v[4] - v[5]) - i[5];
    f[5] = c[13] * (v[4] - v[5]) + i[6] - c[16] * (v[5] - v[7]);
    f[6] = c[8] * (v[2] - v[6]) - i[6] - i[7];
    f[7] = i[7] + c[16] * (v[5] - v[7]) - c[18] * v[7];
    f[8] = i[5] + c[12] * (v[4] - v[8]) - c[19] * v[8] - i[8] - igB;
    f[9] = i[8] + c[21] * (c[1] - v[9]) + i[9] - i[10] - ipB;
    f[10] = igB + ipB - c[24] * v[10] - i[11];
    f[11] = i[10] - c[26] * v[11];
}

/** The Jacobian of F0, F2, F4, F5, F6, F8, F9 by V0, V2, V4, V5, V6, V8, V9 (rows and columns in that order), with
    nodes 3, 7 and 11 substituted and the cathodes held: triode A by its plate derivative, triode B by its grid and
    plate derivatives. Only the entries of the fixed pattern are written; the solve reads no others. */
VANTORLIB_CLEAN_INLINE void jacobian1 (const double* c, const Caps1& caps, const Linear1& l, const CleanTriodeValues& t,
                                       double (&j)[7][7]) noexcept
{
    const double* g = caps.g;
    const double g3 = g[shuntA1], g4 = g[gridPlateA1], g5 = g[couplingA1], g10 = g[treble1], g14 = g[bright1],
                 g15 = g[bass1], g17 = g[mid1], g20 = g[gridPlateB1], g22 = g[shuntB1], g23 = g[couplingB1];
    enum
    {
        n0,
        n2,
        n4,
        n5,
        n6,
        n8,
        n9
    };
    // F0 = c2 (c0 - V0) + I0 + I1 - I2 - IpA
    j[n0][n0] = -c[2] - g3 - g4 - g5 - t.plateA.byVp;
    j[n0][n2] = g5;
    // F2 = I2 - c8 (V2 - V6) - c9 V2 - I4, I4 = g10 (V2 - V3 - ...)
    j[n2][n0] = g5;
    j[n2][n2] = -g5 - c[8] - c[9] - g10 * (1.0 - l.by2Of3);
    j[n2][n4] = g10 * l.by4Of3;
    j[n2][n6] = c[8];
    // F4 = c11 (V3 - V4) - c12 (V4 - V8) - c13 (V4 - V5) - I5
    j[n4][n2] = c[11] * l.by2Of3;
    j[n4][n4] = c[11] * (l.by4Of3 - 1.0) - c[12] - c[13] - g14;
    j[n4][n5] = c[13];
    j[n4][n8] = c[12] + g14;
    // F5 = c13 (V4 - V5) + I6 - c16 (V5 - V7), I6 = g15 (V6 - V5 - ...)
    j[n5][n4] = c[13];
    j[n5][n5] = -c[13] - g15 - c[16] * (1.0 - l.by5Of7);
    j[n5][n6] = g15 + c[16] * l.by6Of7;
    // F6 = c8 (V2 - V6) - I6 - I7, I7 = g17 (V6 - V7 - ...)
    j[n6][n2] = c[8];
    j[n6][n5] = g15 + g17 * l.by5Of7;
    j[n6][n6] = -c[8] - g15 - g17 * (1.0 - l.by6Of7);
    // F8 = I5 + c12 (V4 - V8) - c19 V8 - I8 - IgB
    j[n8][n4] = g14 + c[12];
    j[n8][n8] = -g14 - c[12] - c[19] - g20 - t.gridB.byVg;
    j[n8][n9] = g20 - t.gridB.byVp;
    // F9 = I8 + c21 (c1 - V9) + I9 - I10 - IpB, I10 = g23 (V9 - V11 - ...)
    j[n9][n8] = g20 - t.plateB.byVg;
    j[n9][n9] = -g20 - c[21] - g22 - g23 * (1.0 - l.by9Of11) - t.plateB.byVp;
}

// --- circuit 2 --------------------------------------------------------------------------------------------------

using Circuit2 = BrannochReravuZoduzirirCleanCircuit2;
using Caps2 = Capacitors<Circuit2::numCapacitors>;

enum Cap2
{
    shuntA2,
    gridPlateA2,
    couplingA2,
    bypassA2,
    series2,
    couplingB2,
    output2
};

VANTORLIB_CLEAN_INLINE void triodes2 (const TriodeModel& a, const TriodeModel& b, const double* c, const double* v,
                                      double x, CleanTriodeValues& t) noexcept
{
    evaluate (a, x, v[1], v[0], t.gridA, t.plateA);
    evaluate (b, v[5], v[6], c[1], t.gridB, t.plateB);
}

VANTORLIB_CLEAN_INLINE void residuals2 (const double* c, const double* v, const double* i, const CleanTriodeValues& t,
                                        double* f) noexcept
{
    const double ipA = t.plateA.current, igA = t.gridA.current, ipB = t.plateB.current, igB = t.gridB.current;
    f[0] = c[2] * (c[0] - v[0]) + i[0] + i[1] - i[2] - ipA;
    f[1] = igA + ipA - c[6] * v[1] - i[3];
    f[2] = i[2] - c[8] * (v[2] - v[3]) - i[4];
    f[3] = i[4] + c[8] * (v[2] - v[3]) - c[10] * (v[3] - v[4]);
    f[4] = c[10] * (v[3] - v[4]) - c[11] * v[4] - i[5];
    f[5] = i[5] + c[13] * (c[1] - v[5]) - c[14] * v[5] - igB;
    f[6] = igB + ipB - c[15] * v[6] - i[6];
    f[7] = i[6] - c[17] * v[7];
}

/** The Jacobian of every node equation by every node: triode A by its cathode and plate derivatives, triode B
    (whose plate is the supply) by its grid and cathode derivatives. Only the entries of the fixed pattern are
    written; the solve reads no others. */
VANTORLIB_CLEAN_INLINE void jacobian2 (const double* c, const Caps2& caps, const CleanTriodeValues& t,
                                       double (&j)[8][8]) noexcept
{
    const double* g = caps.g;
    const double g3 = g[shuntA2], g4 = g[gridPlateA2], g5 = g[couplingA2], g7 = g[bypassA2], g9 = g[series2],
                 g12 = g[couplingB2], g16 = g[output2];
    j[0][0] = -c[2] - g3 - g4 - g5 - t.plateA.byVp;
    j[0][1] = -t.plateA.byVk;
    j[0][2] = g5;
    j[1][0] = t.gridA.byVp + t.plateA.byVp;
    j[1][1] = t.gridA.byVk + t.plateA.byVk - c[6] - g7;
    j[2][0] = g5;
    j[2][2] = -g5 - c[8] - g9;
    j[2][3] = c[8] + g9;
    j[3][2] = g9 + c[8];
    j[3][3] = -g9 - c[8] - c[10];
    j[3][4] = c[10];
    j[4][3] = c[10];
    j[4][4] = -c[10] - c[11] - g12;
    j[4][5] = g12;
    j[5][4] = g12;
    j[5][5] = -g12 - c[13] - c[14] - t.gridB.byVg;
    j[5][6] = -t.gridB.byVk;
    j[6][5] = t.gridB.byVg + t.plateB.byVg;
    j[6][6] = t.gridB.byVk + t.plateB.byVk - c[15] - g16;
    j[6][7] = g16;
    j[7][6] = g16;
    j[7][7] = -g16 - c[17];
}

// --- the eliminations on the fixed patterns ----------------------------------------------------------------

/** The solve of circuit 1 (BrannochReravuZoduzirirCleanCircuit1::solve), inlined into the iteration. */
VANTORLIB_CLEAN_INLINE void eliminate1 (double (&j)[7][7], double (&f)[7], double (&d)[7]) noexcept
{
    // Variables: 0 node 0, 1 node 2, 2 node 4, 3 node 5, 4 node 6, 5 node 8, 6 node 9. Pattern: row 0 {0, 1},
    // row 1 {0, 1, 2, 4}, row 2 {1, 2, 3, 5}, row 3 {2, 3, 4}, row 4 {1, 3, 4}, row 5 {2, 5, 6}, row 6 {5, 6}.
    // Order 0, 6, 5 (the two tails), 4, 1, 3 (the loop of nodes 2, 4, 5 and 6, filling (1, 3) and (3, 1)),
    // variable 2 last. Each pivot is inverted once and the back substitution multiplies, which keeps the chain of
    // dependent divisions short (4 of 7: variables 4, 1, 3, 2).
    const double r0 = 1.0 / j[0][0];
    double l = j[1][0] * r0;
    j[1][1] -= l * j[0][1];
    f[1] -= l * f[0];

    const double r6 = 1.0 / j[6][6];
    l = j[5][6] * r6;
    j[5][5] -= l * j[6][5];
    f[5] -= l * f[6];

    const double r5 = 1.0 / j[5][5];
    l = j[2][5] * r5;
    j[2][2] -= l * j[5][2];
    f[2] -= l * f[5];

    const double r4 = 1.0 / j[4][4];
    l = j[1][4] * r4;
    j[1][1] -= l * j[4][1];
    const double j13 = -l * j[4][3];
    f[1] -= l * f[4];
    l = j[3][4] * r4;
    const double j31 = -l * j[4][1];
    j[3][3] -= l * j[4][3];
    f[3] -= l * f[4];

    const double r1 = 1.0 / j[1][1];
    l = j[2][1] * r1;
    j[2][2] -= l * j[1][2];
    j[2][3] -= l * j13;
    f[2] -= l * f[1];
    l = j31 * r1;
    j[3][2] -= l * j[1][2];
    j[3][3] -= l * j13;
    f[3] -= l * f[1];

    const double r3 = 1.0 / j[3][3];
    l = j[2][3] * r3;
    j[2][2] -= l * j[3][2];
    f[2] -= l * f[3];

    d[2] = f[2] / j[2][2];
    d[3] = (f[3] - j[3][2] * d[2]) * r3;
    d[1] = (f[1] - j[1][2] * d[2] - j13 * d[3]) * r1;
    d[4] = (f[4] - j[4][1] * d[1] - j[4][3] * d[3]) * r4;
    d[5] = (f[5] - j[5][2] * d[2]) * r5;
    d[6] = (f[6] - j[6][5] * d[5]) * r6;
    d[0] = (f[0] - j[0][1] * d[1]) * r0;
}

/** The solve of circuit 2 (BrannochReravuZoduzirirCleanCircuit2::solve), inlined into the iteration. */
VANTORLIB_CLEAN_INLINE void eliminate2 (double (&j)[8][8], double (&f)[8], double (&d)[8]) noexcept
{
    // The pattern is the chain of nodes 1 - 0 - 2 - 3 - 4 - 5 - 6 - 7 (tridiagonal in that order). Elimination
    // without pivoting from both ends towards node 4, which halves the chain of dependent divisions: 1, 0, 2, 3
    // from the top, 7, 6, 5 from the bottom. Each pivot is inverted once; the back substitution multiplies.
    const double r1 = 1.0 / j[1][1];
    double l = j[0][1] * r1;
    j[0][0] -= l * j[1][0];
    f[0] -= l * f[1];
    const double r0 = 1.0 / j[0][0];
    l = j[2][0] * r0;
    j[2][2] -= l * j[0][2];
    f[2] -= l * f[0];
    const double r2 = 1.0 / j[2][2];
    l = j[3][2] * r2;
    j[3][3] -= l * j[2][3];
    f[3] -= l * f[2];
    const double r3 = 1.0 / j[3][3];
    l = j[4][3] * r3;
    j[4][4] -= l * j[3][4];
    f[4] -= l * f[3];

    const double r7 = 1.0 / j[7][7];
    l = j[6][7] * r7;
    j[6][6] -= l * j[7][6];
    f[6] -= l * f[7];
    const double r6 = 1.0 / j[6][6];
    l = j[5][6] * r6;
    j[5][5] -= l * j[6][5];
    f[5] -= l * f[6];
    const double r5 = 1.0 / j[5][5];
    l = j[4][5] * r5;
    j[4][4] -= l * j[5][4];
    f[4] -= l * f[5];

    d[4] = f[4] / j[4][4];
    d[3] = (f[3] - j[3][4] * d[4]) * r3;
    d[5] = (f[5] - j[5][4] * d[4]) * r5;
    d[2] = (f[2] - j[2][3] * d[3]) * r2;
    d[6] = (f[6] - j[6][5] * d[5]) * r6;
    d[0] = (f[0] - j[0][2] * d[2]) * r0;
    d[7] = (f[7] - j[7][6] * d[6]) * r7;
    d[1] = (f[1] - j[1][0] * d[0]) * r1;
}

// --- the circuits as the solver sees them ---------------------------------------------------------------------

template <typename Circuit>
struct Equations;

template <>
struct Equations<Circuit1>
{
    using Caps = Caps1;

    static void solve (double (&j)[7][7], double (&f)[7], double (&d)[7]) noexcept { eliminate1 (j, f, d); }

    /** Residuals and Jacobian of the variables at v; sets nodes 3, 7 and 11 of v from the variables first. */
    template <typename Solver>
    static void system (const Solver& s, double* v, double x, Caps& caps, CleanTriodeValues& t, double (&f)[7],
                        double (&j)[7][7]) noexcept
    {
        const Linear1 l = linearNodes1 (s, v, caps);
        v[3] = l.v3;
        v[7] = l.v7;
        v[11] = l.v11;
        companionCurrents<Circuit1> (v, x, caps);
        triodes1 (s.deviceSetA, s.deviceSetB, v, x, t);
        double all[Circuit1::numNodes];
        residuals1 (s.components, v, caps.current, t, all);
        for (int k = 0; k < 7; ++k)
            f[k] = all[Circuit1::variableNodes[k]];
        jacobian1 (s.components, caps, l, t, j);
    }

    /** The cathodes from their equations with the currents of this iteration. */
    template <typename Solver>
    static void afterUpdate (const Solver& s, double* v, const Caps& caps, const CleanTriodeValues& t) noexcept
    {
        const double* c = s.components;
        const double g7 = caps.g[bypassA1], g25 = caps.g[bypassB1];
        v[1] = (t.gridA.current + t.plateA.current + g7 * s.nodeVoltages[1].previousVoltages + caps.history[bypassA1]) /
               (c[6] + g7);
        v[10] =
            (t.gridB.current + t.plateB.current + g25 * s.nodeVoltages[10].previousVoltages + caps.history[bypassB1]) /
            (c[24] + g25);
    }

    template <typename Solver>
    static void beforeCommit (const Solver& s, double* v, const Caps& caps) noexcept
    {
        const Linear1 l = linearNodes1 (s, v, caps);
        v[3] = l.v3;
        v[7] = l.v7;
        v[11] = l.v11;
    }

    template <typename Solver>
    static void allResiduals (const Solver& s, const double* v, double x, const Caps& caps, double* f) noexcept
    {
        CleanTriodeValues t;
        triodes1 (s.deviceSetA, s.deviceSetB, v, x, t);
        residuals1 (s.components, v, caps.current, t, f);
    }
};

template <>
struct Equations<Circuit2>
{
    using Caps = Caps2;

    static void solve (double (&j)[8][8], double (&f)[8], double (&d)[8]) noexcept { eliminate2 (j, f, d); }

    template <typename Solver>
    static void system (const Solver& s, double* v, double x, Caps& caps, CleanTriodeValues& t, double (&f)[8],
                        double (&j)[8][8]) noexcept
    {
        companionCurrents<Circuit2> (v, x, caps);
        triodes2 (s.deviceSetA, s.deviceSetB, s.components, v, x, t);
        residuals2 (s.components, v, caps.current, t, f);
        jacobian2 (s.components, caps, t, j);
    }

    template <typename Solver>
    static void afterUpdate (const Solver&, double*, const Caps&, const CleanTriodeValues&) noexcept
    {
    }

    template <typename Solver>
    static void beforeCommit (const Solver&, double*, const Caps&) noexcept
    {
    }

    template <typename Solver>
    static void allResiduals (const Solver& s, const double* v, double x, const Caps& caps, double* f) noexcept
    {
        CleanTriodeValues t;
        triodes2 (s.deviceSetA, s.deviceSetB, s.components, v, x, t);
        residuals2 (s.components, v, caps.current, t, f);
    }
};

constexpr double cleanConstructionStepFactor = 0.72;
constexpr std::int32_t cleanConstructionIterationBudget = 9;
constexpr float cleanConstructionTolerance = 0.001f;

} // namespace

template <typename Circuit>
CleanCircuitSolver<Circuit>::CleanCircuitSolver (float rate, const TriodeModel& setA, const TriodeModel& setB) noexcept
    : deviceSetA (setA), deviceSetB (setB), sampleRate (rate), input (0.0), previousInput (0.0),
      outputNode (Circuit::outputNode), stepFactor (cleanConstructionStepFactor),
      iterationBudget (cleanConstructionIterationBudget), tolerance (cleanConstructionTolerance)
{
    for (int slot = 0; slot < numSlots; ++slot)
        components[slot] = Circuit::components[slot];
    for (int node = 0; node < numNodes; ++node)
    {
        idleVoltages[node] = Circuit::idleVoltages[node];
        nodeVoltages[node].voltages = idleVoltages[node];
    }
    resetToIdle();
}

template <typename Circuit>
void CleanCircuitSolver<Circuit>::resetToIdle() noexcept
{
    for (int node = 0; node < numNodes; ++node)
    {
        nodeVoltages[node].previousVoltages = idleVoltages[node];
        nodeVoltages[node].olderVoltages = idleVoltages[node];
        nodeOutputs[node] = 0.0;
    }
    previousInput = 0.0;
    for (double& current : capacitorCurrents)
        current = 0.0;
}

template <typename Circuit>
void CleanCircuitSolver<Circuit>::fail() noexcept
{
    resetToIdle();
    // The outputs of a failed sample are the idle voltages, not 0 V: circuit 2's output idles near 191 V, and a
    // zero there would be a full-scale step into the DC blocker behind it.
    for (int node = 0; node < numNodes; ++node)
        nodeOutputs[node] = idleVoltages[node];
    ++diagnostics.failures;
}

template <typename Circuit>
void CleanCircuitSolver<Circuit>::computeResiduals (const double (&v)[numNodes], double x,
                                                    double (&residuals)[numNodes]) const noexcept
{
    typename Equations<Circuit>::Caps caps;
    previousAcross<Circuit> (*this, caps.acrossBefore);
    companions<Circuit> (*this, caps);
    companionCurrents<Circuit> (v, x, caps);
    Equations<Circuit>::allResiduals (*this, v, x, caps, residuals);
}

template <typename Circuit>
double CleanCircuitSolver<Circuit>::process (double x) noexcept
{
    input = x;
    diagnostics.lastIterations = 0;
    diagnostics.lastPasses = 0;
    diagnostics.lastStepFactor = 0.0;
    if (!std::isfinite (x))
    {
        // Never run the schedule on an input that cannot converge.
        fail();
        return nodeOutputs[outputNode];
    }

    typename Equations<Circuit>::Caps caps;
    previousAcross<Circuit> (*this, caps.acrossBefore);
    double v[numNodes];
    for (int node = 0; node < numNodes; ++node)
        v[node] = nodeVoltages[node].previousVoltages;
    for (const int node : Circuit::startedNodes)
        v[node] = NodalNewton::predictedVoltage (nodeVoltages[node].previousVoltages, nodeVoltages[node].olderVoltages);

    double d[numVariables];
    const auto solve = NodalNewton::solveSample (
        iterationBudget, stepFactor, static_cast<double> (tolerance), numVariables, diagnostics.skipNonFinitePasses,
        [&]
        {
            for (const int node : Circuit::startedNodes)
                v[node] = nodeVoltages[node].previousVoltages;
        },
        [&] (double a) -> const double*
        {
            // The components and the rate are read afresh at every iteration.
            companions<Circuit> (*this, caps);
            CleanTriodeValues t;
            double f[numVariables];
            double j[numVariables][numVariables];
            Equations<Circuit>::system (*this, v, x, caps, t, f, j);
            Equations<Circuit>::solve (j, f, d);
            for (int k = 0; k < numVariables; ++k)
                v[Circuit::variableNodes[k]] -= a * d[k];
            Equations<Circuit>::afterUpdate (*this, v, caps, t);
            return d;
        });

    diagnostics.lastIterations = solve.iterations;
    diagnostics.lastPasses = solve.passes;
    diagnostics.lastStepFactor = solve.stepFactor;
    if (solve.failed)
    {
        for (int node = 0; node < numNodes; ++node)
            nodeVoltages[node].voltages = v[node];
        fail();
        return nodeOutputs[outputNode];
    }

    // Commit: the linear nodes, the capacitor currents at the final voltages (old histories), then the histories.
    // The companions are those of the last iteration: nothing changes the components, the rate or the stored
    // currents within a sample.
    Equations<Circuit>::beforeCommit (*this, v, caps);
    companionCurrents<Circuit> (v, x, caps);
    for (int m = 0; m < numCapacitors; ++m)
        capacitorCurrents[m] = caps.current[m];
    for (int node = 0; node < numNodes; ++node)
    {
        auto& n = nodeVoltages[node];
        n.voltages = v[node];
        n.olderVoltages = n.previousVoltages;
        n.previousVoltages = v[node];
        nodeOutputs[node] = v[node];
    }
    previousInput = x;
    return nodeOutputs[outputNode];
}

void BrannochReravuZoduzirirCleanCircuit1::solve (double (&j)[7][7], double (&f)[7], double (&d)[7]) noexcept
{
    eliminate1 (j, f, d);
}

void BrannochReravuZoduzirirCleanCircuit2::solve (double (&j)[8][8], double (&f)[8], double (&d)[8]) noexcept
{
    eliminate2 (j, f, d);
}

template class CleanCircuitSolver<BrannochReravuZoduzirirCleanCircuit1>;
template class CleanCircuitSolver<BrannochReravuZoduzirirCleanCircuit2>;

} // namespace VantorLib
