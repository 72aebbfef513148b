/*
 * Simulates a circuit of three transistors and three diode pairs by solving its node equations for
 * each sample with Newton's method, between an input filter and a tone and volume stage followed
 * by two peaking filters. Changes to the circuit knobs are only stored and counted; the next
 * non-empty block turns them into conductances and rebuilds the linear part of the equations. A
 * solved sample leaves its node voltages in a ring of three and its capacitor currents in an
 * array, from which the next sample starts. Device constants and linear part must be in place
 * before the first solve.
 */
#include "VantorLib/models/WayHugeSwollenPickleMKII/WayHugeSwollenPickleMKII.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <initializer_list>
#include <limits>

namespace VantorLib
{

//======================================================================================================================
// Device laws.

const EbersMollBJTCollectorCurrentModel WayHugeSwollenPickleMKIIModel::collectorCurrentModel ({ 9.654012739584001e-6,
                                                                                                16.666666666666664,
                                                                                                114.24, 217.8, 80.64 });
const EbersMollBJTBaseCurrentModel WayHugeSwollenPickleMKIIModel::baseCurrentModel ({ 2.04e-15, 38.75968992248062,
                                                                                      400.0, 3.377 });
// Holds the addresses of the two laws above, not copies, so they have to outlive each processor
// that points here; static storage gives them that.
const WayHugeSwollenPickleMKIIModel::BJTModel WayHugeSwollenPickleMKIIModel::bjtModel{
    &WayHugeSwollenPickleMKIIModel::collectorCurrentModel, &WayHugeSwollenPickleMKIIModel::baseCurrentModel
};
const ShockleyAntiparallelDiodesCurrentModel
    WayHugeSwollenPickleMKIIModel::diodeModel1 ({ 2.2282239999999998e-8, 17.691988579516337, 1.92e-7 });
// Differs from the two diode pairs only in the second value, which is two thirds of theirs, so its
// exponential part needs 1.5 times the voltage for the same current.
const ShockleyAntiparallelDiodesCurrentModel WayHugeSwollenPickleMKIIModel::ledModel ({ 2.2282239999999998e-8,
                                                                                        11.794659053010891, 1.92e-7 });
const ShockleyAntiparallelDiodesCurrentModel
    WayHugeSwollenPickleMKIIModel::diodeModel2 ({ 2.2282239999999998e-8, 17.691988579516337, 1.92e-7 });

namespace
{
// Resistors are stored as conductances in siemens, for example 1 / 470 kOhm = 2.1277e-6,
// capacitors in farads. The index is the key that the tables below and the knob functions use, so
// entries must not be reordered. Entries 11, 12, 15, 16 and 27 are only starting values, which the
// knob functions overwrite.
constexpr double constructionComponents[WayHugeSwollenPickleMKII::numComponents] = {
    9.0,                   // 0  supply, volts
    7.88,                  // 1  volts
    7.86,                  // 2  volts
    3.0303030303030302e-5, // 3  vin - 0
    2.1276595744680853e-6, // 4  0 - 1
    1e-5,                  // 5  0 - ground
    4.7e-10,               // 6  C 0 - 1
    1e-4,                  // 7  9 V - 1
    3.3e-9,                // 8  C 1 - ground
    1e-7,                  // 9  C 1 - 3
    0.01,                  // 10 2 - ground
    1.1111111111111112e-5, // 11 Sustain, first leg 3 - 4
    9.09090909090909e-5,   // 12 Sustain, second leg 4 - ground
    1e-6,                  // 13 C 4 - 5
    1e-4,                  // 14 5 - 6
    4e-6,                  // 15 Clip, first leg 6 - 8
    4e-6,                  // 16 Clip, second leg 6 - 7
    2.1276595744680853e-6, // 17 6 - 11
    1e-5,                  // 18 6 - ground
    4.7e-10,               // 19 C 6 - 11
    1e-7,                  // 20 C 7 - 9
    4.7e-8,                // 21 C 8 - 10
    1e-4,                  // 22 7.88 V - 11
    3.3e-9,                // 23 C 11 - ground
    1e-6,                  // 24 C 11 - 13
    0.01,                  // 25 12 - ground
    1e-4,                  // 26 13 - 14
    2.1276595744680852e-5, // 27 Crunch 14 - 15
    2.1276595744680853e-6, // 28 14 - 17
    1e-5,                  // 29 14 - ground
    4.7e-10,               // 30 C 14 - 17
    1e-7,                  // 31 C 15 - 16
    1e-4,                  // 32 7.86 V - 17
    3.3e-9,                // 33 C 17 - ground
    1e-6,                  // 34 C 17 - 19
    0.01,                  // 35 18 - ground
    3.0303030303030302e-5  // 36 19 - ground
};

// Resting voltages by node number, the state that loadReferenceState() puts back. The first
// transistor, for instance, rests with its base at 0.256 V, collector at 5.101 V and emitter at
// 0.038 V.
constexpr double constructionReferenceVoltages[WayHugeSwollenPickleMKII::numNodes] = {
    0.255763418656971, 5.100542611378563, 0.037963769804968, 7.396e-12,         4.282e-12,
    0.308779208437337, 0.308779208436904, 0.308779208435937, 0.308779208436393, 1.76004152348601,
    1.760041523485698, 1.760041523486162, 0.060890805556715, 0.308423648569948, 0.308423648570201,
    0.308423648570658, 1.758014832004442, 1.758014832009604, 0.060711428031332, 0.0
};

// The position is the parameter index that onParameterValueChange() routes by: 0 switches the
// mode, 1 to 4 belong to the circuit, 5 to 8 to the tone and volume stage.
const char* const parameterNames[WayHugeSwollenPickleMKII::numParameters] = { "Status", "Impedance", "Sustain",
                                                                              "Clip",   "Crunch",    "Voice",
                                                                              "Filter", "Scoop",     "Loudness" };
// Entries 1 to 4 also seed the circuit knobs in the constructor, so the first linear part is built
// from these values.
constexpr float parameterDefaults[WayHugeSwollenPickleMKII::numParameters] = { 1.0f, 0.2f, 0.5f, 0.0f, 0.5f,
                                                                               0.0f, 0.5f, 0.5f, 0.5f };

constexpr int ground = -1;

/** A capacitor: its entry in the component table and its two nodes (current counted from a to b). */
struct Capacitor
{
    int entry, a, b;
};
// The position in this table indexes the capacitor currents, the companion conductances,
// isEliminatedCapacitor and the last field of eliminatedNodes, so all of them change with it.
// Ground may stand only as the second node: the history code reads the first one without a test.
constexpr Capacitor capacitors[WayHugeSwollenPickleMKII::numCapacitors] = {
    { 6, 0, 1 },    { 8, 1, ground },   { 9, 1, 3 },        { 13, 4, 5 },   { 19, 6, 11 },
    { 20, 7, 9 },   { 21, 8, 10 },      { 23, 11, ground }, { 24, 11, 13 }, { 30, 14, 17 },
    { 31, 15, 16 }, { 33, 17, ground }, { 34, 17, 19 }
};

/** A node joined by one conductance to node g and by one capacitor to node c: eliminated from the Newton system. */
struct EliminatedNode
{
    int m, g, conductance, c, capacitor; // capacitor: index into the capacitor table
};
// The first entry reads: node 3 hangs between node 4 through conductance 11 and node 1 through
// capacitor 2 of the table above. Nodes g and c must be unknowns or ground and no device may touch
// m, because m is recovered from g and c only after the solve.
constexpr EliminatedNode eliminatedNodes[7] = { { 3, 4, 11, 1, 2 },        { 5, 6, 14, 4, 3 },
                                                { 7, 6, 16, 9, 5 },        { 8, 6, 15, 10, 6 },
                                                { 13, 14, 26, 11, 8 },     { 15, 14, 27, 16, 10 },
                                                { 19, ground, 36, 17, 12 } };

/** A conductance between two nodes; sources: node -2, -3, -4 are the 9.0, 7.88 and 7.86 V rails, -5 is vin. */
struct Conductance
{
    int entry, a, b;
};
// These codes are no array indices; terminal() in updateLinearPart() translates them into a fixed
// voltage and the unknown index -1.
constexpr int rail9 = -2, rail788 = -3, rail786 = -4, inputNode = -5;
// The conductances missing here (11, 14, 15, 16, 26, 27 and 36) are those of the eliminated nodes.
// Listing one in both tables would count it twice.
constexpr Conductance conductances[] = { { 3, inputNode, 0 }, { 4, 0, 1 },        { 5, 0, ground }, { 7, rail9, 1 },
                                         { 10, 2, ground },   { 12, 4, ground },  { 17, 6, 11 },    { 18, 6, ground },
                                         { 22, rail788, 11 }, { 25, 12, ground }, { 28, 14, 17 },   { 29, 14, ground },
                                         { 32, rail786, 17 }, { 35, 18, ground } };

// Maps an unknown's index to its node number: unknown 4 is node 6, unknown 7 is node 11.
constexpr int unknownNodes[WayHugeSwollenPickleMKII::numUnknowns] = { 0, 1, 2, 4, 6, 9, 10, 11, 12, 14, 16, 17, 18 };
// The inverse of unknownNodes, with -1 for the seven eliminated nodes. The two tables must be
// edited together.
constexpr int unknownIndex[WayHugeSwollenPickleMKII::numNodes] = { 0, 1, 2, -1, 3, -1, 4,  -1, -1, 5,
                                                                   6, 7, 8, -1, 9, -1, 10, 11, 12, -1 };

constexpr int numUnknowns = WayHugeSwollenPickleMKII::numUnknowns;

/** Which capacitors belong to an eliminated node. */
constexpr bool isEliminatedCapacitor[WayHugeSwollenPickleMKII::numCapacitors] = { false, false, true,  true, false,
                                                                                  true,  true,  false, true, false,
                                                                                  true,  false, true };
/** The transistors' base, collector and emitter, and the pairs' Vi and Vo, as unknown indices. */
constexpr int transistorUnknowns[3][3] = { { 0, 1, 2 }, { 4, 7, 8 }, { 9, 11, 12 } };
// The first two pairs share unknown 7 (node 11, the second transistor's collector) as Vi; the
// third has unknown 11 (node 17, the third one's collector).
constexpr int pairUnknowns[3][2] = { { 7, 5 }, { 7, 6 }, { 11, 10 } };

/** The sparse solve hands a system to the pivoting one when a pivot falls below this fraction of its row. */
constexpr double pivotFraction = 1e-12;

// The row list holds the entries still to the right of the pivot, and the test is relative, so it
// does not depend on the scale of the conductances. With a largest entry of 1e-4 a pivot of 1e-20
// is refused, since the limit is 1e-16.
inline bool pivotTooSmall (double pivot, std::initializer_list<double> row) noexcept
{
    double largest = std::abs (pivot);
    for (double v : row)
        largest = std::max (largest, std::abs (v));
    return std::abs (pivot) < pivotFraction * largest;
}

/** The linear system of one Newton iteration: J delta = F. */
struct NewtonSystem
{
    // Row r sums the currents leaving unknown node r, and its Jacobian entries are their
    // derivatives by the unknowns. The solve gives delta with J delta = F, which the caller
    // subtracts from the iterate.
    double jacobian[numUnknowns][numUnknowns];
    double residual[numUnknowns];

    /** A current i = g (va - vb) + offset flowing from terminal a to terminal b; va, vb are the terminals' values, ua,
        ub their unknown indices (-1 for a fixed terminal). */
    inline void stamp (int ua, int ub, double va, double vb, double g, double offset) noexcept
    {
        // A fixed terminal has no row, yet its voltage still drives the other side. The 1e-4 S
        // from the 9 V rail to node 1, with node 1 at 0, gives i = 9e-4: residual 1 falls by 9e-4
        // and the diagonal grows by 1e-4.
        const double i = g * (va - vb) + offset;
        if (ua >= 0)
        {
            residual[ua] += i;
            jacobian[ua][ua] += g;
            if (ub >= 0)
                jacobian[ua][ub] -= g;
        }
        if (ub >= 0)
        {
            residual[ub] -= i;
            jacobian[ub][ub] += g;
            if (ua >= 0)
                jacobian[ub][ua] -= g;
        }
    }

    /** A device current leaving node n (flowing from the node into the device), with its derivatives by the
        voltages of the nodes in by. */
    inline void addLeaving (int n, double current, const int* by, const double* derivative, int count) noexcept
    {
        // The arguments are node numbers, not unknown indices, and each must be an unknown node:
        // an eliminated one maps to -1 and would index outside the arrays.
        const int row = unknownIndex[n];
        residual[row] += current;
        for (int k = 0; k < count; ++k)
            jacobian[row][unknownIndex[by[k]]] += derivative[k];
    }

    /** Solves in place by Gaussian elimination with partial pivoting; residual becomes the update. The three
        transistor stages couple through a few linear elements only, so each row's last non-zero column is tracked
        (fill-in included) and the loops stop there; skipped entries are exact zeros, so the result is that of the
        dense elimination. */
    void solve() noexcept
    {
        // The last column that may be non-zero in each row; it must never be too small, or entries
        // would be dropped from the elimination.
        int rowEnd[numUnknowns];
        for (int r = 0; r < numUnknowns; ++r)
        {
            // Starts at the diagonal, so a row that is zero to the right of it still covers its
            // own pivot.
            int end = r;
            for (int c = numUnknowns - 1; c > r; --c)
                if (jacobian[r][c] != 0.0)
                {
                    end = c;
                    break;
                }
            rowEnd[r] = end;
        }
        for (int col = 0; col < numUnknowns; ++col)
        {
            int pivot = col;
            double largest = std::abs (jacobian[col][col]);
            // Taking the largest entry of the column keeps the factors at or below 1 in magnitude,
            // which limits the growth of rounding errors.
            for (int r = col + 1; r < numUnknowns; ++r)
            {
                const double a = std::abs (jacobian[r][col]);
                if (a > largest)
                {
                    largest = a;
                    pivot = r;
                }
            }
            if (pivot != col)
            {
                // The swap has to cover the longer of the two rows. It starts at col because
                // columns to the left are finished and are not read again.
                const int end = rowEnd[col] > rowEnd[pivot] ? rowEnd[col] : rowEnd[pivot];
                for (int c = col; c <= end; ++c)
                {
                    const double t = jacobian[col][c];
                    jacobian[col][c] = jacobian[pivot][c];
                    jacobian[pivot][c] = t;
                }
                const double t = residual[col];
                residual[col] = residual[pivot];
                residual[pivot] = t;
                // The row ends travel with their rows, just as the right-hand side does.
                const int e = rowEnd[col];
                rowEnd[col] = rowEnd[pivot];
                rowEnd[pivot] = e;
            }
            const double inverse = 1.0 / jacobian[col][col];
            const int pivotEnd = rowEnd[col];
            for (int r = col + 1; r < numUnknowns; ++r)
            {
                const double factor = jacobian[r][col] * inverse;
                // Most rows have nothing in this column; skipping them saves work and keeps their
                // row end short.
                if (factor == 0.0)
                    continue;
                for (int c = col + 1; c <= pivotEnd; ++c)
                    jacobian[r][c] -= factor * jacobian[col][c];
                residual[r] -= factor * residual[col];
                // Subtracting the pivot row can fill row r out to the pivot row's end, so its own
                // end has to grow with it.
                if (pivotEnd > rowEnd[r])
                    rowEnd[r] = pivotEnd;
            }
        }
        // Runs upward from the last row: the entries of residual beyond r already hold finished
        // updates when row r reads them.
        for (int r = numUnknowns - 1; r >= 0; --r)
        {
            double sum = residual[r];
            for (int c = r + 1; c <= rowEnd[r]; ++c)
                sum -= jacobian[r][c] * residual[c];
            residual[r] = sum / jacobian[r][r];
        }
    }
};

/** 1 / R, or 0 for a leg above 1e8 ohms (open). */
inline double legConductance (double resistance) noexcept
{
    // The callers add 1, 100 or 1000 ohms in series to the pot leg, so for knob values in 0..1 the
    // resistance stays above zero and the division is finite.
    return resistance > 1e8 ? 0.0 : 1.0 / resistance;
}

} // namespace

//======================================================================================================================

WayHugeSwollenPickleMKII::WayHugeSwollenPickleMKII (float initialSampleRate)
    : AudioProcessorLite<double> (initialSampleRate, numParameters), impedanceSimulator (initialSampleRate),
      transistor1 (&WayHugeSwollenPickleMKIIModel::bjtModel), transistor2 (&WayHugeSwollenPickleMKIIModel::bjtModel),
      transistor3 (&WayHugeSwollenPickleMKIIModel::bjtModel), diodePair1 (&WayHugeSwollenPickleMKIIModel::diodeModel1),
      ledPair (&WayHugeSwollenPickleMKIIModel::ledModel), diodePair2 (&WayHugeSwollenPickleMKIIModel::diodeModel2),
      solverSampleRate (initialSampleRate),
      toneVolumeStage (AutoPointer<ToneFilterBase, ObjectAllocator> (
                           new WayHugeSwollenPickleMKIIToneVolumeFilter (initialSampleRate)),
                       ToneVolumeStage::RootsAssociationPolicy::FirstFreeAssociation,
                       ToneVolumeStage::RootsSortingPolicy::AscendingMagnitude,
                       ToneVolumeStage::FilterMemoryResetPolicy::CopyMemory,
                       ToneVolumeStage::CrossfadePolicy::LinearCrossfade, 1000.0, false)
{
    // Input impedance stage: a unity peaking filter until Impedance is applied.
    VicanekFilter<double>& z = impedanceSimulator.filter;
    z.sampleRate = initialSampleRate;
    z.kind = VicanekFilter<double>::peaking;
    z.frequency = 3200.0f;
    z.q = 0.9f;
    z.gain = 1.0f;
    z.outputGain = 1.0f;
    z.wet = 1.0f;
    z.updateCoefficients();

    auto designPeaking = [initialSampleRate] (VicanekFilter<double>& f, float hz, float q, float gain)
    {
        f.sampleRate = initialSampleRate;
        f.kind = VicanekFilter<double>::peakingGainQ;
        f.frequency = hz;
        f.q = q;
        f.gain = gain;
        f.outputGain = 1.0f;
        f.wet = 1.0f;
        f.updateCoefficients();
    };
    designPeaking (fixedBoostFilter, 5000.0f, 0.4f, 1.258925437927246f); // +2 dB
    designPeaking (crunchTrimFilter, 690.0f, 0.1f, 0.6918309330940247f); // -3.2 dB until Crunch is applied

    for (int i = 0; i < numParameters; ++i)
        setParameterRecord (i, parameterNames[i], parameterDefaults[i], parameterDefaults[i]);
    // Fills the whole table first, since the knob functions replace just five entries of it.
    for (int i = 0; i < numComponents; ++i)
        components[i] = constructionComponents[i];
    for (int i = 0; i < numNodes; ++i)
        referenceNodeVoltages[i] = constructionReferenceVoltages[i];
    // Parameters 1 to 4 map to knobs 0 to 3. Relaxed order is enough while no other thread can see
    // the object.
    for (int i = 0; i < 4; ++i)
        circuitKnobs[i].store (parameterDefaults[i + 1], std::memory_order_relaxed);

    // The device constants and the reference state come first, and applyCircuitKnobs() comes last
    // because it builds the linear part out of the filled component table and the sample rate.
    updateDeviceConstants();
    loadReferenceState();
    applyAllParameters();
    applyCircuitKnobs();
}

WayHugeSwollenPickleMKII::~WayHugeSwollenPickleMKII() = default;

//======================================================================================================================
// Knobs.

void WayHugeSwollenPickleMKII::onParameterValueChange (int index, float value)
{
    // A value of 0.5 or more runs the processing, a smaller one bypasses it.
    if (index == 0)
    {
        setProcessingMode (value >= 0.5f ? ProcessingMode::Normal : ProcessingMode::Bypass);
    }
    else if (index >= 1 && index <= 4)
    {
        // The value must be stored before the counter is raised. The release there pairs with the
        // acquire in applyCircuitKnobs(), so a reader that sees the new count also sees the new
        // value.
        circuitKnobs[index - 1].store (value, std::memory_order_relaxed);
        circuitKnobChanges.fetch_add (1, std::memory_order_release);
    }
    else if (index >= 5 && index <= 8)
    {
        // Shifts parameters 5 to 8 to the stage's own indices 0 to 3.
        toneVolumeStage.setFilterParameter (index - 5, value);
    }
}

// Rebuilds what the four circuit knobs determine. The knob functions only change table entries and
// filter gains, so updateLinearPart() has to follow them before the next solve.
void WayHugeSwollenPickleMKII::applyCircuitKnobs() noexcept
{
    // The count is read before the values. A change that lands in between leaves the counter ahead
    // of this copy, and the next block applies the knobs again, so no change is lost.
    appliedCircuitKnobChanges = circuitKnobChanges.load (std::memory_order_acquire);
    applyImpedance (circuitKnobs[0].load (std::memory_order_relaxed));
    applySustain (circuitKnobs[1].load (std::memory_order_relaxed));
    applyClip (circuitKnobs[2].load (std::memory_order_relaxed));
    applyCrunch (circuitKnobs[3].load (std::memory_order_relaxed));
    updateLinearPart();
}

// Maps t to a level of 0.9 t + 0.1 and a peak gain of four times that level in dB.
void WayHugeSwollenPickleMKII::applyImpedance (float t) noexcept
{
    VicanekFilter<double>& z = impedanceSimulator.filter;
    // The added 0.1 keeps the logarithm finite at t = 0, where it gives -20 dB; t = 1 gives 0 dB.
    const float dB = 20.0f * std::log10 (0.9f * t + 0.1f);
    z.outputGain = std::pow (10.0f, dB / 20.0f);
    z.updateCoefficients();
    // At the default t = 0.2 the level is 0.28, about -11.1 dB, so the output gain is 0.28 and the
    // peak gain is 0.28 to the fourth power, about 0.0061.
    z.gain = std::pow (10.0f, 4.0f * dB / 20.0f);
    z.updateCoefficients();
}

// Splits a 100 kOhm pot into the legs 3 - 4 and 4 - ground. The factor 0.92 stops the travel short
// of the end, so the first leg keeps at least 8 kOhm at t = 1.
void WayHugeSwollenPickleMKII::applySustain (float t) noexcept
{
    const float u = 0.92f * t;
    const float upper = (1.0f - u) * 100.0f;
    const float lower = u * 100.0f;
    // With t = 0.5, u is 0.46 and the legs are 54 kOhm + 1 ohm and 46 kOhm + 1 kOhm.
    components[11] = legConductance (static_cast<double> (upper) * 1000.0 + 1.0);
    components[12] = legConductance (static_cast<double> (lower) * 1000.0 + 1000.0);
}

// Both legs start at node 6. The first leads through node 8 to the LED pair, the second through
// node 7 to the first diode pair, so the knob blends between the two clipping paths.
void WayHugeSwollenPickleMKII::applyClip (float t) noexcept
{
    const float first = (1.0f - t) * 500.0f;
    const float second = t * 500.0f;
    // At t = 0 the LED leg is 1 ohm and the diode leg 500001 ohms; t = 1 swaps the two.
    components[15] = legConductance (static_cast<double> (first) * 1000.0 + 1.0);
    components[16] = legConductance (static_cast<double> (second) * 1000.0 + 1.0);
}

void WayHugeSwollenPickleMKII::applyCrunch (float t) noexcept
{
    // Two straight lines that meet at t = 0.5 with x = 0.1: the first half of the travel covers
    // the lowest tenth of the 470 kOhm. t = 0.25 gives 23.5 kOhm, 0.5 gives 47 kOhm and 1 gives
    // 470 kOhm, each plus 100 ohms.
    const float x = t <= 0.5f ? (t + t) * 0.1f : (t - 0.5f) * 1.8f + 0.1f;
    const float scaled = x * 470.0f;
    components[27] = legConductance (static_cast<double> (scaled) * 1000.0 + 100.0);
    // The trim is flat up to the middle and then falls linearly in dB, with no jump at 0.5: t =
    // 0.75 gives -1.6 dB and t = 1 gives -3.2 dB.
    crunchTrimFilter.gain =
        t <= 0.5f ? 1.0f : static_cast<float> (std::pow (10.0, -3.2 * 2.0 * (static_cast<double> (t) - 0.5) / 20.0));
    crunchTrimFilter.updateCoefficients();
}

//======================================================================================================================
// Rate, reset, processing.

void WayHugeSwollenPickleMKII::onSampleRateChange (float newSampleRate)
{
    impedanceSimulator.setSampleRate (newSampleRate);
    // Has to be set before applyCircuitKnobs() below, because updateLinearPart() computes the
    // capacitors' conductances from it.
    solverSampleRate = newSampleRate;
    toneVolumeStage.setSampleRate (newSampleRate);
    fixedBoostFilter.sampleRate = newSampleRate;
    fixedBoostFilter.updateCoefficients();
    crunchTrimFilter.sampleRate = newSampleRate;
    crunchTrimFilter.updateCoefficients();
    // Applies the knobs even if none has moved: the linear part depends on the sample rate, and
    // the impedance filter's coefficients are recomputed along the way.
    applyCircuitKnobs();
}

// Puts the solver at rest without touching components, device constants or the linear part. It
// serves as the start state, the memory reset and the way out of a failed sample.
void WayHugeSwollenPickleMKII::loadReferenceState() noexcept
{
    for (int i = 0; i < numNodes; ++i)
    {
        history[newest][i] = referenceNodeVoltages[i];
        // The slot before the newest gets the same values, so the extrapolation 2 u[n-1] - u[n-2]
        // starts exactly at the reference. The third slot needs none, because the next sample
        // writes it.
        history[(newest + 2) % 3][i] = referenceNodeVoltages[i];
    }
    outputNodeVoltages = zeroNodeVoltages;
    // Cleared past inputs also keep the dead-output test in solveSampleWithin() from firing on the
    // next two samples.
    inputs[1] = 0.0;
    inputs[2] = 0.0;
    // At rest no current flows through a capacitor, so zero matches the constant voltages loaded
    // above.
    for (double& current : capacitorCurrents)
        current = 0.0;
}

void WayHugeSwollenPickleMKII::onMemoryReset()
{
    impedanceSimulator.resetMemory();
    loadReferenceState();
    toneVolumeStage.resetMemory();
    // Clears the stored samples of the two output filters but keeps their coefficients, so no
    // redesign is needed afterwards.
    for (auto* f : { &fixedBoostFilter, &crunchTrimFilter })
        f->x1 = f->x2 = f->y1 = f->y2 = 0.0;
}

// The input filter writes to out, and the later stages work on that buffer in place.
void WayHugeSwollenPickleMKII::onProcessMono (double* in, double* out, int numSamples)
{
    impedanceSimulator.processMono (in, out, numSamples);
    // An empty block still reaches the tone stage, but returns before the knob check, so a pending
    // change waits for the next block that has samples.
    if (numSamples <= 0)
    {
        toneVolumeStage.process (out, out, numSamples);
        return;
    }
    // Knobs are taken over only here, between samples, so the linear part stays fixed within a
    // block.
    if (circuitKnobChanges.load (std::memory_order_acquire) != appliedCircuitKnobChanges)
        applyCircuitKnobs();

    // The block's iteration budget: once spent, the rest of the block takes the give-up path.
    std::int64_t budgetLeft =
        static_cast<std::int64_t> (blockIterationsPerSample) * numSamples + blockIterationAllowance;
    for (int i = 0; i < numSamples; ++i)
        out[i] = solveSampleWithin (out[i], budgetLeft);
    // Reaching exactly zero counts as well, even if the last sample of the block spent the final
    // iteration.
    if (budgetLeft <= 0)
        ++budgetCutBlocks;

    toneVolumeStage.process (out, out, numSamples);
    for (int i = 0; i < numSamples; ++i)
        out[i] = fixedBoostFilter.processSample (out[i]);
    for (int i = 0; i < numSamples; ++i)
        out[i] = crunchTrimFilter.processSample (out[i]);
}

//======================================================================================================================
// The circuit solver.

void WayHugeSwollenPickleMKII::updateLinearPart() noexcept
{
    // The Newton system's linear part with every unknown at 0: conductances, the capacitor companions' conductances
    // and the eliminated nodes' series branches in the Jacobian, the rails in the constant currents. The per-sample
    // history offsets and vin are added in solveSample, in the order the elements are stamped here.
    const double* const c = components;
    const double fs = static_cast<double> (solverSampleRate);
    // The braces zero both arrays; stamp() only adds to them.
    NewtonSystem linear{};
    // Returns a node's fixed voltage and sets u to its row, or to -1 when it has none. Unknowns
    // count as 0 V, which leaves nothing but constant currents in the residual.
    auto terminal = [c] (int node, int& u) -> double
    {
        u = -1;
        switch (node)
        {
        case ground:
        case inputNode: // vin enters per sample
            return 0.0;
        case rail9:
            return c[0];
        case rail788:
            return c[1];
        case rail786:
            return c[2];
        default:
            u = unknownIndex[node];
            return 0.0;
        }
    };
    for (const Conductance& g : conductances)
    {
        int ua, ub;
        const double va = terminal (g.a, ua), vb = terminal (g.b, ub);
        linear.stamp (ua, ub, va, vb, c[g.entry], 0.0);
    }
    // Companion conductance of the trapezoidal rule, 2 C fs. 470 pF at 48 kHz gives 4.512e-5 S.
    for (int k = 0; k < numCapacitors; ++k)
        capacitorConductances[k] = 2.0 * c[capacitors[k].entry] * fs;
    for (int q = 0; q < 7; ++q)
    {
        const EliminatedNode& e = eliminatedNodes[q];
        const double gc = capacitorConductances[e.capacitor];
        const double conductance = c[e.conductance];
        const double sum = conductance + gc;
        int uc, ug;
        const double vc = terminal (e.c, uc), vg = terminal (e.g, ug);
        // The conductance and the capacitor in series act as one conductance G gc / (G + gc)
        // between c and g. With G = 1e-4 S and 1 uF at 48 kHz, gc is 0.096 S and the branch has
        // about 9.99e-5 S.
        linear.stamp (uc, ug, vc, vg, conductance * gc / sum, 0.0);
        EliminatedCoefficients& k = eliminatedCoefficients[q];
        // Kept for solveSampleWithin(), which needs them for the branch's history current and to
        // recover the node's voltage. The two shares add up to 1.
        k.series = conductance * gc / sum;
        k.conductanceShare = conductance / sum;
        k.capacitorShare = gc / sum;
        k.inverseSum = 1.0 / sum;
    }
    for (int k = 0; k < numCapacitors; ++k)
    {
        // These capacitors are already contained in the series branches stamped above.
        if (isEliminatedCapacitor[k])
            continue;
        const Capacitor& cap = capacitors[k];
        int ua, ub;
        const double va = terminal (cap.a, ua), vb = terminal (cap.b, ub);
        linear.stamp (ua, ub, va, vb, capacitorConductances[k], 0.0);
    }
    for (int r = 0; r < numUnknowns; ++r)
    {
        // With the unknowns at 0 V and no offsets stamped, what remains in the residual is the
        // current fed in from the rails.
        railCurrents[r] = linear.residual[r];
        for (int k = 0; k < numUnknowns; ++k)
            linearJacobian[r][k] = linear.jacobian[r][k];
    }
    // The diagonal share of this conductance is already in the Jacobian; only its product with vin
    // is left for each sample.
    inputConductance = c[3];
}

namespace
{
/** The whole system of one iteration in the dense form the pivoting solve takes. */
void assembleDense (NewtonSystem& system, const double (&linearJacobian)[numUnknowns][numUnknowns], const double* x,
                    const double* b, const WayHugeSwollenPickleMKII::DeviceValues& d) noexcept
{
    for (int r = 0; r < numUnknowns; ++r)
    {
        // F = b + J x for the linear part, where b holds the constant currents of the sample; the
        // devices are added on top.
        double sum = b[r];
        for (int k = 0; k < numUnknowns; ++k)
        {
            system.jacobian[r][k] = linearJacobian[r][k];
            sum += linearJacobian[r][k] * x[k];
        }
        system.residual[r] = sum;
    }
    for (int t = 0; t < 3; ++t)
    {
        const int* const n = transistorUnknowns[t]; // base, collector, emitter
        // The derivative arrays run base, emitter, collector, while transistorUnknowns runs base,
        // collector, emitter. Hence the order 0, 2, 1.
        const int by[3] = { unknownNodes[n[0]], unknownNodes[n[2]], unknownNodes[n[1]] };
        const double* const base = d.baseDerivatives[t];
        const double* const collector = d.collectorDerivatives[t];
        system.addLeaving (unknownNodes[n[0]], d.baseCurrents[t], by, base, 3);
        system.addLeaving (unknownNodes[n[1]], d.collectorCurrents[t], by, collector, 3);
        // What flows into base and collector comes out at the emitter, so its current and
        // derivatives are the negated sums and the three rows together add nothing.
        const double entering[3] = { -(base[0] + collector[0]), -(base[1] + collector[1]), -(base[2] + collector[2]) };
        system.addLeaving (unknownNodes[n[2]], -(d.baseCurrents[t] + d.collectorCurrents[t]), by, entering, 3);
    }
    for (int p = 0; p < 3; ++p)
    {
        const int ni = unknownNodes[pairUnknowns[p][0]], no = unknownNodes[pairUnknowns[p][1]];
        const int by[2] = { ni, no };
        const double derivatives[2] = { d.pairByVi[p], d.pairByVo[p] };
        // The pair's current is counted from Vo to Vi: it leaves the node no and enters ni with
        // the opposite sign.
        system.addLeaving (no, d.pairCurrents[p], by, derivatives, 2);
        const double negated[2] = { -derivatives[0], -derivatives[1] };
        system.addLeaving (ni, -d.pairCurrents[p], by, negated, 2);
    }
}
} // namespace

// Caches quotients and products of the device parameters for evaluateDevices(). It must run again
// if a transistor or pair is exchanged or its parameters change, or the solver keeps using the old
// law.
void WayHugeSwollenPickleMKII::updateDeviceConstants() noexcept
{
    const WayHugeSwollenPickleMKIIModel::BJTModel* const transistors[3] = { transistor1, transistor2, transistor3 };
    for (int t = 0; t < 3; ++t)
    {
        const auto& base = transistors[t]->base->getParameterRecord();
        const auto& collector = transistors[t]->collector->getParameterRecord();
        TransistorConstants& law = devices.transistors[t];
        law.baseK = base.k;
        law.baseIsOverBetaF = base.is / base.betaF;
        law.baseIsOverBetaR = base.is / base.betaR;
        law.baseIsKOverBetaF = base.is * base.k / base.betaF;
        law.baseIsKOverBetaR = base.is * base.k / base.betaR;
        law.collectorK = collector.k;
        law.collectorIs = collector.is;
        law.collectorIsK = collector.is * collector.k;
        law.inverseEarlyVoltage = 1.0 / collector.earlyVoltage;
        law.inverseBetaR = 1.0 / collector.betaR;
    }
    const ShockleyAntiparallelDiodesCurrentModel* const pairs[3] = { diodePair1, ledPair, diodePair2 };
    for (int p = 0; p < 3; ++p)
    {
        const double* const law = pairs[p]->getSymmetric().getParameters(); // Is, k, G
        // 2 Is sinh (k V) equals Is (exp (k V) - exp (-k V)), so the factor 2 disappears from Is
        // but has to stay on G.
        devices.pairs[p] = { law[1], law[0], law[0] * law[1], 2.0 * law[2] };
    }
}

// Fills the currents and their exact derivatives at the iterate x. Newton's steps rely on the two
// matching, so a change to a law needs the same change in its derivative.
void WayHugeSwollenPickleMKII::evaluateDevices (const double* x, DeviceValues& d) const noexcept
{
    // The laws of the shared device models written out, with the quotients by their constant parameters taken as
    // products by precomputed constants (the same values within rounding).
    //   base:      Ib = Is ((ebe - 1) / betaF + (ebc - 1) / betaR), ebe = exp (k Vbe), ebc = exp (k Vbc)
    //   collector: Ic = Is ((ebe - ebc) (1 - Vbc / VA) - (ebc - 1) / betaR)
    //   pairs:     I = 2 (Is sinh (k V) + G V), V = Vo - Vi
#pragma GCC unroll 16
    for (int t = 0; t < 3; ++t)
    {
        const TransistorConstants& law = devices.transistors[t];
        const double vb = x[transistorUnknowns[t][0]], vc = x[transistorUnknowns[t][1]],
                     ve = x[transistorUnknowns[t][2]];
        const double vbe = vb - ve, vbc = vb - vc;
        {
            // Base and collector law have their own k, so the exponentials cannot be shared
            // between the two blocks.
            const double ebe = std::exp (law.baseK * vbe);
            const double ebc = std::exp (law.baseK * vbc);
            d.baseCurrents[t] = law.baseIsOverBetaF * (ebe - 1.0) + law.baseIsOverBetaR * (ebc - 1.0);
            const double byVe = -(law.baseIsKOverBetaF * ebe);
            const double byVc = -(law.baseIsKOverBetaR * ebc);
            // The currents depend on voltage differences only: raising all three terminals
            // together changes nothing, so the derivative by Vb is the negated sum of the other
            // two. The order in the array is base, emitter, collector.
            d.baseDerivatives[t][0] = -(byVe + byVc);
            d.baseDerivatives[t][1] = byVe;
            d.baseDerivatives[t][2] = byVc;
        }
        {
            const double ebe = std::exp (law.collectorK * vbe);
            const double ebc = std::exp (law.collectorK * vbc);
            const double early = 1.0 - vbc * law.inverseEarlyVoltage;
            d.collectorCurrents[t] = law.collectorIs * ((ebe - ebc) * early - (ebc - 1.0) * law.inverseBetaR);
            const double dbe = law.collectorIsK * ebe * early;
            // Vbc acts in three places, through ebc in the main term, through ebc in the reverse
            // term and through the early factor, which gives the parts of this sum.
            const double dbc = -(law.collectorIsK * ebc * (early + law.inverseBetaR)) -
                               law.collectorIs * (ebe - ebc) * law.inverseEarlyVoltage;
            // Vb raises Vbe and Vbc alike and so takes both derivatives; Ve and Vc each lower one
            // of them, hence the minus signs.
            d.collectorDerivatives[t][0] = dbe + dbc;
            d.collectorDerivatives[t][1] = -dbe;
            d.collectorDerivatives[t][2] = -dbc;
        }
    }
#pragma GCC unroll 16
    for (int p = 0; p < 3; ++p)
    {
        const PairConstants& law = devices.pairs[p];
        const double v = x[pairUnknowns[p][1]] - x[pairUnknowns[p][0]];
        const double e = std::exp (law.k * v);
        // One exponential serves both directions: its reciprocal is exp (-k V), which makes the
        // current odd in V.
        const double inverse = 1.0 / e;
        d.pairCurrents[p] = law.is * (e - inverse) + law.twoG * v;
        d.pairByVo[p] = law.isK * (e + inverse) + law.twoG;
        d.pairByVi[p] = -d.pairByVo[p];
    }
}

// Builds residual and Jacobian at x and solves for the Newton update. f holds the residual first
// and the update at the end; after any result other than solved its contents are partly processed
// and must not be used.
WayHugeSwollenPickleMKII::SparseSolve WayHugeSwollenPickleMKII::solveSparse (const double* x, const double* b,
                                                                             const DeviceValues& d, double* f,
                                                                             bool checkResidual) const noexcept
{
    // The Jacobian's 49 structural non-zeros; nothing else of the array is read. The elimination order below
    // (each stage's emitter and base, the leaves of the clipping legs, then the collectors and the links toward
    // node 11) fills in none, and keeps the three stages' eliminations independent of each other until the end.
    const double (&g)[numUnknowns][numUnknowns] = linearJacobian;
    // Left uninitialised on purpose: an entry that is read later has to be set below, so a new
    // element between two unknowns needs its entry here as well as its steps in the elimination.
    double a[numUnknowns][numUnknowns];
    a[0][0] = g[0][0];
    a[0][1] = g[0][1];
    // The zeros set in this list are places where the linear part has no element but a device adds
    // its derivative further down.
    a[0][2] = 0.0;
    a[1][0] = g[1][0];
    a[1][1] = g[1][1];
    a[1][2] = 0.0;
    a[1][3] = g[1][3];
    a[2][0] = 0.0;
    a[2][1] = 0.0;
    a[2][2] = g[2][2];
    a[3][1] = g[3][1];
    a[3][3] = g[3][3];
    a[3][4] = g[3][4];
    a[4][3] = g[4][3];
    a[4][4] = g[4][4];
    a[4][5] = g[4][5];
    a[4][6] = g[4][6];
    a[4][7] = g[4][7];
    a[4][8] = 0.0;
    a[5][4] = g[5][4];
    a[5][5] = g[5][5];
    a[5][7] = 0.0;
    a[6][4] = g[6][4];
    a[6][6] = g[6][6];
    a[6][7] = 0.0;
    a[7][4] = g[7][4];
    a[7][5] = 0.0;
    a[7][6] = 0.0;
    a[7][7] = g[7][7];
    a[7][8] = 0.0;
    a[7][9] = g[7][9];
    a[8][4] = 0.0;
    a[8][7] = 0.0;
    a[8][8] = g[8][8];
    a[9][7] = g[9][7];
    a[9][9] = g[9][9];
    a[9][10] = g[9][10];
    a[9][11] = g[9][11];
    a[9][12] = 0.0;
    a[10][9] = g[10][9];
    a[10][10] = g[10][10];
    a[10][11] = 0.0;
    a[11][9] = g[11][9];
    a[11][10] = 0.0;
    a[11][11] = g[11][11];
    a[11][12] = 0.0;
    a[12][9] = 0.0;
    a[12][11] = 0.0;
    a[12][12] = g[12][12];

    // The same F = b + J x as in assembleDense(), written out for the non-zero entries only. Each
    // row must name the same columns as the list above.
    f[0] = b[0] + g[0][0] * x[0] + g[0][1] * x[1];
    f[1] = b[1] + g[1][0] * x[0] + g[1][1] * x[1] + g[1][3] * x[3];
    f[2] = b[2] + g[2][2] * x[2];
    f[3] = b[3] + g[3][1] * x[1] + g[3][3] * x[3] + g[3][4] * x[4];
    f[4] = b[4] + g[4][3] * x[3] + g[4][4] * x[4] + g[4][5] * x[5] + g[4][6] * x[6] + g[4][7] * x[7];
    f[5] = b[5] + g[5][4] * x[4] + g[5][5] * x[5];
    f[6] = b[6] + g[6][4] * x[4] + g[6][6] * x[6];
    f[7] = b[7] + g[7][4] * x[4] + g[7][7] * x[7] + g[7][9] * x[9];
    f[8] = b[8] + g[8][8] * x[8];
    f[9] = b[9] + g[9][7] * x[7] + g[9][9] * x[9] + g[9][10] * x[10] + g[9][11] * x[11];
    f[10] = b[10] + g[10][9] * x[9] + g[10][10] * x[10];
    f[11] = b[11] + g[11][9] * x[9] + g[11][11] * x[11];
    f[12] = b[12] + g[12][12] * x[12];

// Devices, stamped in the order of the dense assembly: base, collector and emitter of each transistor, then the
// pairs' Vo and Vi rows.
#pragma GCC unroll 16
    for (int t = 0; t < 3; ++t)
    {
        const int nb = transistorUnknowns[t][0], nc = transistorUnknowns[t][1], ne = transistorUnknowns[t][2];
        const double* const base = d.baseDerivatives[t];
        const double* const collector = d.collectorDerivatives[t];
        f[nb] += d.baseCurrents[t];
        a[nb][nb] += base[0];
        // Index 1 of the derivative arrays is the emitter and index 2 the collector, as
        // evaluateDevices() fills them.
        a[nb][ne] += base[1];
        a[nb][nc] += base[2];
        f[nc] += d.collectorCurrents[t];
        a[nc][nb] += collector[0];
        a[nc][ne] += collector[1];
        a[nc][nc] += collector[2];
        f[ne] += -(d.baseCurrents[t] + d.collectorCurrents[t]);
        a[ne][nb] += -(base[0] + collector[0]);
        a[ne][ne] += -(base[1] + collector[1]);
        a[ne][nc] += -(base[2] + collector[2]);
    }
#pragma GCC unroll 16
    for (int p = 0; p < 3; ++p)
    {
        const int ni = pairUnknowns[p][0], no = pairUnknowns[p][1];
        // Same signs as in the dense assembly: the current leaves Vo and enters Vi.
        f[no] += d.pairCurrents[p];
        a[no][ni] += d.pairByVi[p];
        a[no][no] += d.pairByVo[p];
        f[ni] += -d.pairCurrents[p];
        a[ni][ni] += -d.pairByVi[p];
        a[ni][no] += -d.pairByVo[p];
    }
    if (checkResidual)
    {
        // One sum tests all rows at once: an infinity or NaN in any of them leaves the total not
        // finite, opposite infinities included, since they add up to NaN.
        double total = 0.0;
#pragma GCC unroll 16
        for (int r = 0; r < numUnknowns; ++r)
            total += f[r];
        if (!std::isfinite (total))
            return SparseSolve::residualNotFinite;
    }

    // LU without row exchanges in the order 0, 2, 5, 6, 8, 10, 12, 1, 11, 3, 9, 4, 7, reciprocal pivots; refused
    // when a pivot is below pivotFraction of its row.
    double inverse[numUnknowns];
    // Unknown 0.
    if (pivotTooSmall (a[0][0], { a[0][2], a[0][1] }))
        return SparseSolve::pivotTooSmall;
    // The first transistor's base touches only its collector and emitter, so just rows 2 and 1
    // change. The pivot row stays as it is for the back substitution.
    inverse[0] = 1.0 / a[0][0];
    {
        const double l = a[2][0] * inverse[0];
        a[2][2] -= l * a[0][2];
        a[2][1] -= l * a[0][1];
        f[2] -= l * f[0];
    }
    {
        const double l = a[1][0] * inverse[0];
        a[1][2] -= l * a[0][2];
        a[1][1] -= l * a[0][1];
        f[1] -= l * f[0];
    }
    // Unknown 2.
    if (pivotTooSmall (a[2][2], { a[2][1] }))
        return SparseSolve::pivotTooSmall;
    // The emitter now depends on the collector alone; after this step base and emitter are folded
    // into a[1][1] and f[1].
    inverse[2] = 1.0 / a[2][2];
    {
        const double l = a[1][2] * inverse[2];
        a[1][1] -= l * a[2][1];
        f[1] -= l * f[2];
    }
    // Unknown 5.
    if (pivotTooSmall (a[5][5], { a[5][4], a[5][7] }))
        return SparseSolve::pivotTooSmall;
    // The first pair's Vo touches unknown 4 through its clipping leg and unknown 7 through the
    // diodes, so the step only alters entries those two already share.
    inverse[5] = 1.0 / a[5][5];
    {
        const double l = a[4][5] * inverse[5];
        a[4][4] -= l * a[5][4];
        a[4][7] -= l * a[5][7];
        f[4] -= l * f[5];
    }
    {
        const double l = a[7][5] * inverse[5];
        a[7][4] -= l * a[5][4];
        a[7][7] -= l * a[5][7];
        f[7] -= l * f[5];
    }
    // Unknown 6.
    if (pivotTooSmall (a[6][6], { a[6][4], a[6][7] }))
        return SparseSolve::pivotTooSmall;
    // The LED pair's Vo has the same two neighbours and takes the same steps.
    inverse[6] = 1.0 / a[6][6];
    {
        const double l = a[4][6] * inverse[6];
        a[4][4] -= l * a[6][4];
        a[4][7] -= l * a[6][7];
        f[4] -= l * f[6];
    }
    {
        const double l = a[7][6] * inverse[6];
        a[7][4] -= l * a[6][4];
        a[7][7] -= l * a[6][7];
        f[7] -= l * f[6];
    }
    // Unknown 8.
    if (pivotTooSmall (a[8][8], { a[8][4], a[8][7] }))
        return SparseSolve::pivotTooSmall;
    // The second transistor's emitter, again between unknowns 4 and 7, the base and collector of
    // that transistor.
    inverse[8] = 1.0 / a[8][8];
    {
        const double l = a[4][8] * inverse[8];
        a[4][4] -= l * a[8][4];
        a[4][7] -= l * a[8][7];
        f[4] -= l * f[8];
    }
    {
        const double l = a[7][8] * inverse[8];
        a[7][4] -= l * a[8][4];
        a[7][7] -= l * a[8][7];
        f[7] -= l * f[8];
    }
    // Unknown 10.
    if (pivotTooSmall (a[10][10], { a[10][11], a[10][9] }))
        return SparseSolve::pivotTooSmall;
    // The third pair's Vo sits between unknowns 9 and 11, the base and collector of the third
    // transistor.
    inverse[10] = 1.0 / a[10][10];
    {
        const double l = a[11][10] * inverse[10];
        a[11][11] -= l * a[10][11];
        a[11][9] -= l * a[10][9];
        f[11] -= l * f[10];
    }
    {
        const double l = a[9][10] * inverse[10];
        a[9][11] -= l * a[10][11];
        a[9][9] -= l * a[10][9];
        f[9] -= l * f[10];
    }
    // Unknown 12.
    if (pivotTooSmall (a[12][12], { a[12][11], a[12][9] }))
        return SparseSolve::pivotTooSmall;
    // The third transistor's emitter has the same two neighbours, after which only the chain 1 - 3
    // - 4 - 7 - 9 - 11 is left.
    inverse[12] = 1.0 / a[12][12];
    {
        const double l = a[11][12] * inverse[12];
        a[11][11] -= l * a[12][11];
        a[11][9] -= l * a[12][9];
        f[11] -= l * f[12];
    }
    {
        const double l = a[9][12] * inverse[12];
        a[9][11] -= l * a[12][11];
        a[9][9] -= l * a[12][9];
        f[9] -= l * f[12];
    }
    // Unknown 1.
    if (pivotTooSmall (a[1][1], { a[1][3] }))
        return SparseSolve::pivotTooSmall;
    // Folds one end of that chain into unknown 3, its only remaining neighbour.
    inverse[1] = 1.0 / a[1][1];
    {
        const double l = a[3][1] * inverse[1];
        a[3][3] -= l * a[1][3];
        f[3] -= l * f[1];
    }
    // Unknown 11.
    if (pivotTooSmall (a[11][11], { a[11][9] }))
        return SparseSolve::pivotTooSmall;
    // Folds the other end into unknown 9.
    inverse[11] = 1.0 / a[11][11];
    {
        const double l = a[9][11] * inverse[11];
        a[9][9] -= l * a[11][9];
        f[9] -= l * f[11];
    }
    // Unknown 3.
    if (pivotTooSmall (a[3][3], { a[3][4] }))
        return SparseSolve::pivotTooSmall;
    // Unknown 3 links the first stage to the second, so this step carries the first stage's share
    // into unknown 4.
    inverse[3] = 1.0 / a[3][3];
    {
        const double l = a[4][3] * inverse[3];
        a[4][4] -= l * a[3][4];
        f[4] -= l * f[3];
    }
    // Unknown 9.
    if (pivotTooSmall (a[9][9], { a[9][7] }))
        return SparseSolve::pivotTooSmall;
    // Carries the whole third stage into unknown 7.
    inverse[9] = 1.0 / a[9][9];
    {
        const double l = a[7][9] * inverse[9];
        a[7][7] -= l * a[9][7];
        f[7] -= l * f[9];
    }
    // Unknown 4.
    if (pivotTooSmall (a[4][4], { a[4][7] }))
        return SparseSolve::pivotTooSmall;
    // Unknown 7 is the last one left. It has no entries beside its pivot, so a test relative to
    // the row would have nothing to compare with.
    inverse[4] = 1.0 / a[4][4];
    {
        const double l = a[7][4] * inverse[4];
        a[7][7] -= l * a[4][7];
        f[7] -= l * f[4];
    }
    // Unknown 7.
    inverse[7] = 1.0 / a[7][7];
    // Back substitution, in the reverse order.
    f[7] *= inverse[7];
    // Each line reads only unknowns that were eliminated later and are therefore already final, so
    // the lines must keep this order.
    f[4] = (f[4] - a[4][7] * f[7]) * inverse[4];
    f[9] = (f[9] - a[9][7] * f[7]) * inverse[9];
    f[3] = (f[3] - a[3][4] * f[4]) * inverse[3];
    f[11] = (f[11] - a[11][9] * f[9]) * inverse[11];
    f[1] = (f[1] - a[1][3] * f[3]) * inverse[1];
    f[12] = (f[12] - a[12][11] * f[11] - a[12][9] * f[9]) * inverse[12];
    f[10] = (f[10] - a[10][11] * f[11] - a[10][9] * f[9]) * inverse[10];
    f[8] = (f[8] - a[8][4] * f[4] - a[8][7] * f[7]) * inverse[8];
    f[6] = (f[6] - a[6][4] * f[4] - a[6][7] * f[7]) * inverse[6];
    f[5] = (f[5] - a[5][4] * f[4] - a[5][7] * f[7]) * inverse[5];
    f[2] = (f[2] - a[2][1] * f[1]) * inverse[2];
    f[0] = (f[0] - a[0][2] * f[2] - a[0][1] * f[1]) * inverse[0];
    return SparseSolve::solved;
}

double WayHugeSwollenPickleMKII::solveSample (double vin) noexcept
{
    // The largest 64-bit count cannot be used up by one sample, so only the sample's own limits
    // apply. The remainder is dropped.
    std::int64_t unlimited = std::numeric_limits<std::int64_t>::max();
    return solveSampleWithin (vin, unlimited);
}

// Solves the circuit for one input value and returns the output node's voltage. On success it
// advances the ring, the capacitor currents and the past inputs; if it gives up it restores the
// reference state and returns 0. The iterations used are taken off budgetLeft.
double WayHugeSwollenPickleMKII::solveSampleWithin (double vin, std::int64_t& budgetLeft) noexcept
{
    // With newest = 0, slot 0 holds the previous sample, slot 2 the one before it, and slot 1
    // takes the new one. The new slot becomes valid only when newest moves at the end.
    const double* const previous = history[newest];
    const double* const beforePrevious = history[(newest + 2) % 3];
    double* const next = history[(newest + 1) % 3];
    inputs[0] = vin;

    // Input that is not finite, or a spent block budget, skips the iteration altogether and ends
    // in the reset below, so it does not enter the history.
    bool gaveUp = !std::isfinite (vin) || budgetLeft <= 0;
    double x[numUnknowns];
    double b[numUnknowns];
    if (!gaveUp)
    {
// The constant currents of this sample: vin, the rails, then the capacitors' history offsets, in the order
// of the dense assembly's stamps.
#pragma GCC unroll 16
        for (int r = 0; r < numUnknowns; ++r)
            b[r] = railCurrents[r];
        // The current from the source into node 0 is G (vin - v0). Its v0 part sits in the
        // Jacobian, and the rest enters with a minus sign because rows sum leaving currents.
        b[0] -= inputConductance * vin;
#pragma GCC unroll 16
        for (int q = 0; q < 7; ++q)
        {
            // The series branch's history: -G (gc u[n-1] + i[n-1]) / (G + gc).
            const EliminatedNode& e = eliminatedNodes[q];
            const Capacitor& cap = capacitors[e.capacitor];
            const EliminatedCoefficients& k = eliminatedCoefficients[q];
            const double previousAcross = previous[e.c] - previous[e.m];
            // The stored current runs from a to b, while the branch counts from c to m. For nodes
            // 7, 8 and 15 the capacitor is listed with m first, so the sign turns.
            const double previousCurrent =
                cap.a == e.c ? capacitorCurrents[e.capacitor] : -capacitorCurrents[e.capacitor];
            const double offset = -(k.series * previousAcross + k.conductanceShare * previousCurrent);
            const int uc = unknownIndex[e.c];
            // Only node 19's branch ends at ground, which has no row.
            const int ug = e.g == ground ? -1 : unknownIndex[e.g];
            if (uc >= 0)
                b[uc] += offset;
            if (ug >= 0)
                b[ug] -= offset;
        }
#pragma GCC unroll 16
        for (int k = 0; k < numCapacitors; ++k)
        {
            if (isEliminatedCapacitor[k])
                continue;
            const Capacitor& cap = capacitors[k];
            const double gc = capacitorConductances[k];
            const double previousAcross = previous[cap.a] - (cap.b == ground ? 0.0 : previous[cap.b]);
            // Trapezoidal rule: i[n] = gc (u[n] - u[n-1]) - i[n-1]. The part with u[n] is in the
            // Jacobian, the rest is this constant.
            const double offset = -gc * previousAcross - capacitorCurrents[k];
            b[unknownIndex[cap.a]] += offset;
            if (cap.b != ground)
                b[unknownIndex[cap.b]] -= offset;
        }
#pragma GCC unroll 16
        for (int k = 0; k < numUnknowns; ++k)
        {
            const int n = unknownNodes[k];
            // Extends the last two samples in a straight line as the first guess: 0.9 V followed
            // by 1.0 V starts at 1.1 V. A close guess saves iterations.
            x[k] = 2.0 * previous[n] - beforePrevious[n];
        }
    }

    double stepFactor = 1.0;
    int budget = iterationBudget;
    int j = 0;
    const double tol = static_cast<double> (tolerance);
    static constexpr int clampedUnknowns[4] = { 1, 7, 11, 12 }; // nodes 1, 11, 17, 18

    while (!gaveUp)
    {
        // No convergence within the budget: starts again from the previous sample's voltages, with
        // the step scaled by dampingFactor and twice the budget.
        if (j > budget)
        {
            stepFactor *= dampingFactor;
            for (int k = 0; k < numUnknowns; ++k)
                x[k] = previous[unknownNodes[k]];
            budget *= 2;
            j = 0;
        }
        // Counts over all restarts of the sample, so the value 1 marks its very first iteration.
        iterationCount += 1.0;
        --budgetLeft;

#pragma GCC unroll 16
        // Keeps the three collectors and the third emitter between 0 and the 9 V supply, so a wild
        // step cannot run off through the exponentials. The NaN test must come first, because the
        // other comparisons are false for NaN.
        for (int k : clampedUnknowns)
        {
            double& v = x[k];
            if (std::isnan (v))
                v = 9.0;
            else if (v < 0.0)
                v = 0.0;
            else if (v > 9.0)
                v = 9.0;
        }
        if (iterateObserver != nullptr)
        {
            // The observer sees node voltages by node number, before this iteration's step; the
            // eliminated nodes are reported as 0.
            double v[numNodes] = {};
            for (int k = 0; k < numUnknowns; ++k)
                v[unknownNodes[k]] = x[k];
            iterateObserver (v, iterateObserverContext);
        }

        DeviceValues devices;
        evaluateDevices (x, devices);
        double delta[numUnknowns];
        // The check for finite values runs only in the sample's first iteration, which keeps its
        // cost out of the others.
        const SparseSolve outcome = solveSparse (x, b, devices, delta, iterationCount == 1.0);
        if (outcome == SparseSolve::residualNotFinite)
        {
            // Nothing to iterate on: give up at once.
            gaveUp = true;
            break;
        }
        if (outcome == SparseSolve::pivotTooSmall || pivotingSolveOnly)
        {
            // A pivot too small for the fixed order: the pivoting solve of the same system.
            NewtonSystem system;
            // Assembled afresh from x and b, because the sparse solve has already altered its own
            // copy and delta.
            assembleDense (system, linearJacobian, x, b, devices);
            system.solve();
            for (int k = 0; k < numUnknowns; ++k)
                delta[k] = system.residual[k];
            ++solveFallbacks;
        }

        bool converged = true;
#pragma GCC unroll 16
        for (int k = 0; k < numUnknowns; ++k)
        {
            // The step may be damped, but convergence is judged on the full update, so a small
            // stepFactor cannot pass for convergence.
            x[k] -= stepFactor * delta[k];
            // Written as a negated comparison so that a NaN counts as not converged.
            if (!(std::abs (delta[k]) <= tol))
                converged = false;
        }
        // Once doubling has brought the budget to 200 or more, or the block's budget is used up,
        // this iteration is the last one and the sample is given up. The test precedes the
        // convergence test and so wins over it.
        if (budget >= 200 || budgetLeft <= 0)
        {
            gaveUp = true;
            break;
        }
        ++j;
        if (converged)
            break;
    }

    const int iterations = static_cast<int> (iterationCount);
    lastIterationCount = iterations;
    totalIterations += static_cast<std::uint64_t> (iterations);
    // Cleared on each path, since the next sample recognises its first iteration by the count 1.
    iterationCount = 0.0;

    bool reset = gaveUp;
    if (!reset)
    {
#pragma GCC unroll 16
        // The unknown nodes must be stored before the loop below, which computes the eliminated
        // nodes from their neighbours in next.
        for (int k = 0; k < numUnknowns; ++k)
            next[unknownNodes[k]] = x[k];
#pragma GCC unroll 16
        for (int q = 0; q < 7; ++q)
        {
            // v_m = (G v_g + gc (v_c - u[n-1]) - i[n-1]) / (G + gc).
            const EliminatedNode& e = eliminatedNodes[q];
            const Capacitor& cap = capacitors[e.capacitor];
            const EliminatedCoefficients& k = eliminatedCoefficients[q];
            const double previousAcross = previous[e.c] - previous[e.m];
            const double previousCurrent =
                cap.a == e.c ? capacitorCurrents[e.capacitor] : -capacitorCurrents[e.capacitor];
            const double vg = e.g == ground ? 0.0 : next[e.g];
            // A mean of the two neighbours weighted by the shares, corrected by the capacitor's
            // history. With no voltage across the capacitor and no current before, equal voltages
            // at both neighbours give that same voltage here.
            next[e.m] = k.conductanceShare * vg + k.capacitorShare * (next[e.c] - previousAcross) -
                        k.inverseSum * previousCurrent;
        }

        const double v19 = next[19];
        // Input was present for three samples, yet the solve stopped after one iteration and node
        // 19 stayed below 1e-6 V throughout. This is taken as a state that no longer follows the
        // input, and it is reset.
        const bool dead = std::abs (inputs[0]) > 1e-9 && std::abs (inputs[1]) > 1e-9 && std::abs (inputs[2]) > 1e-9 &&
                          iterations == 1 && std::abs (v19) < 1e-6 && std::abs (previous[19]) < 1e-6 &&
                          std::abs (beforePrevious[19]) < 1e-6;
        reset = dead;
    }

    if (reset)
    {
        // newest is not moved, so whatever was written to next is dropped and the reference values
        // serve as the past.
        loadReferenceState();
        lastSampleReset = true;
        return 0.0;
    }
#pragma GCC unroll 16
    for (int k = 0; k < numCapacitors; ++k)
    {
        const Capacitor& cap = capacitors[k];
        const double bNow = cap.b == ground ? 0.0 : next[cap.b];
        const double bBefore = cap.b == ground ? 0.0 : previous[cap.b];
        // Same trapezoidal rule as in the offsets, now with the solved voltages. It covers all
        // capacitors, the eliminated ones included, so next must be complete, and the old current
        // is read before it is replaced.
        capacitorCurrents[k] =
            capacitorConductances[k] * ((next[cap.a] - bNow) - (previous[cap.a] - bBefore)) - capacitorCurrents[k];
    }
    // The new values become the previous sample's, the previous ones the sample before's.
    newest = (newest + 1) % 3;
    // Points at the slot just completed, which later samples leave alone until the ring comes
    // round to it.
    outputNodeVoltages = history[newest];
    // Shifts the older value first; the other order would copy the present input into both places.
    inputs[2] = inputs[1];
    inputs[1] = inputs[0];
    lastSampleReset = false;
    return outputNodeVoltages[outputNodeIndex];
}

} // namespace VantorLib
