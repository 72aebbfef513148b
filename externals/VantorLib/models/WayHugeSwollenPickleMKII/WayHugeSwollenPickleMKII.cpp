#include "VantorLib/models/WayHugeSwollenPickleMKII/WayHugeSwollenPickleMKII.h"

#include <cassert>
#include <cmath>

namespace VantorLib
{

//======================================================================================================================
// Device laws.

const EbersMollBJTCollectorCurrentModel WayHugeSwollenPickleMKIIModel::collectorCurrentModel ({ 9.654012739584001e-6,
                                                                                                16.666666666666664,
                                                                                                114.24, 217.8, 80.64 });
const EbersMollBJTBaseCurrentModel WayHugeSwollenPickleMKIIModel::baseCurrentModel ({ 2.04e-15, 38.75968992248062,
                                                                                      400.0, 3.377 });
const WayHugeSwollenPickleMKIIModel::BJTModel WayHugeSwollenPickleMKIIModel::bjtModel{
    &WayHugeSwollenPickleMKIIModel::collectorCurrentModel, &WayHugeSwollenPickleMKIIModel::baseCurrentModel
};
const ShockleyAntiparallelDiodesCurrentModel
    WayHugeSwollenPickleMKIIModel::diodeModel1 ({ 2.2282239999999998e-8, 17.691988579516337, 1.92e-7 });
const ShockleyAntiparallelDiodesCurrentModel WayHugeSwollenPickleMKIIModel::ledModel ({ 2.2282239999999998e-8,
                                                                                        11.794659053010891, 1.92e-7 });
const ShockleyAntiparallelDiodesCurrentModel
    WayHugeSwollenPickleMKIIModel::diodeModel2 ({ 2.2282239999999998e-8, 17.691988579516337, 1.92e-7 });

namespace
{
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

constexpr double constructionReferenceVoltages[WayHugeSwollenPickleMKII::numNodes] = {
    0.255763418656971, 5.100542611378563, 0.037963769804968, 7.396e-12,         4.282e-12,
    0.308779208437337, 0.308779208436904, 0.308779208435937, 0.308779208436393, 1.76004152348601,
    1.760041523485698, 1.760041523486162, 0.060890805556715, 0.308423648569948, 0.308423648570201,
    0.308423648570658, 1.758014832004442, 1.758014832009604, 0.060711428031332, 0.0
};

const char* const parameterNames[WayHugeSwollenPickleMKII::numParameters] = { "Status", "Impedance", "Sustain",
                                                                              "Clip",   "Crunch",    "Voice",
                                                                              "Filter", "Scoop",     "Loudness" };
constexpr float parameterDefaults[WayHugeSwollenPickleMKII::numParameters] = { 1.0f, 0.2f, 0.5f, 0.0f, 0.5f,
                                                                               0.0f, 0.5f, 0.5f, 0.5f };

constexpr int ground = -1;

/** A capacitor: its entry in the component table and its two nodes (current counted from a to b). */
struct Capacitor
{
    int entry, a, b;
};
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
constexpr EliminatedNode eliminatedNodes[7] = { { 3, 4, 11, 1, 2 },        { 5, 6, 14, 4, 3 },
                                                { 7, 6, 16, 9, 5 },        { 8, 6, 15, 10, 6 },
                                                { 13, 14, 26, 11, 8 },     { 15, 14, 27, 16, 10 },
                                                { 19, ground, 36, 17, 12 } };

/** A conductance between two nodes; sources: node -2, -3, -4 are the 9.0, 7.88 and 7.86 V rails, -5 is vin. */
struct Conductance
{
    int entry, a, b;
};
constexpr int rail9 = -2, rail788 = -3, rail786 = -4, inputNode = -5;
constexpr Conductance conductances[] = { { 3, inputNode, 0 }, { 4, 0, 1 },        { 5, 0, ground }, { 7, rail9, 1 },
                                         { 10, 2, ground },   { 12, 4, ground },  { 17, 6, 11 },    { 18, 6, ground },
                                         { 22, rail788, 11 }, { 25, 12, ground }, { 28, 14, 17 },   { 29, 14, ground },
                                         { 32, rail786, 17 }, { 35, 18, ground } };

constexpr int unknownNodes[WayHugeSwollenPickleMKII::numUnknowns] = { 0, 1, 2, 4, 6, 9, 10, 11, 12, 14, 16, 17, 18 };
constexpr int unknownIndex[WayHugeSwollenPickleMKII::numNodes] = { 0, 1, 2, -1, 3, -1, 4,  -1, -1, 5,
                                                                   6, 7, 8, -1, 9, -1, 10, 11, 12, -1 };

constexpr int numUnknowns = WayHugeSwollenPickleMKII::numUnknowns;

/** The linear system of one Newton iteration: J delta = F. */
struct NewtonSystem
{
    double jacobian[numUnknowns][numUnknowns];
    double residual[numUnknowns];

    /** A current i = g (va - vb) + offset flowing from terminal a to terminal b; va, vb are the terminals' values, ua,
        ub their unknown indices (-1 for a fixed terminal). */
    inline void stamp (int ua, int ub, double va, double vb, double g, double offset) noexcept
    {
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
        int rowEnd[numUnknowns];
        for (int r = 0; r < numUnknowns; ++r)
        {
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
                const int e = rowEnd[col];
                rowEnd[col] = rowEnd[pivot];
                rowEnd[pivot] = e;
            }
            const double inverse = 1.0 / jacobian[col][col];
            const int pivotEnd = rowEnd[col];
            for (int r = col + 1; r < numUnknowns; ++r)
            {
                const double factor = jacobian[r][col] * inverse;
                if (factor == 0.0)
                    continue;
                for (int c = col + 1; c <= pivotEnd; ++c)
                    jacobian[r][c] -= factor * jacobian[col][c];
                residual[r] -= factor * residual[col];
                if (pivotEnd > rowEnd[r])
                    rowEnd[r] = pivotEnd;
            }
        }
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
    for (int i = 0; i < numComponents; ++i)
        components[i] = constructionComponents[i];
    for (int i = 0; i < numNodes; ++i)
        referenceNodeVoltages[i] = constructionReferenceVoltages[i];
    for (int i = 0; i < 4; ++i)
        circuitKnobs[i].store (parameterDefaults[i + 1], std::memory_order_relaxed);

    loadReferenceState();
    applyAllParameters();
    applyCircuitKnobs();
}

WayHugeSwollenPickleMKII::~WayHugeSwollenPickleMKII() = default;

//======================================================================================================================
// Knobs.

void WayHugeSwollenPickleMKII::onParameterValueChange (int index, float value)
{
    if (index == 0)
    {
        setProcessingMode (value >= 0.5f ? ProcessingMode::Normal : ProcessingMode::Bypass);
    }
    else if (index >= 1 && index <= 4)
    {
        circuitKnobs[index - 1].store (value, std::memory_order_relaxed);
        circuitKnobChanges.fetch_add (1, std::memory_order_release);
    }
    else if (index >= 5 && index <= 8)
    {
        toneVolumeStage.setFilterParameter (index - 5, value);
    }
}

void WayHugeSwollenPickleMKII::applyCircuitKnobs() noexcept
{
    appliedCircuitKnobChanges = circuitKnobChanges.load (std::memory_order_acquire);
    applyImpedance (circuitKnobs[0].load (std::memory_order_relaxed));
    applySustain (circuitKnobs[1].load (std::memory_order_relaxed));
    applyClip (circuitKnobs[2].load (std::memory_order_relaxed));
    applyCrunch (circuitKnobs[3].load (std::memory_order_relaxed));
}

void WayHugeSwollenPickleMKII::applyImpedance (float t) noexcept
{
    VicanekFilter<double>& z = impedanceSimulator.filter;
    const float dB = 20.0f * std::log10 (0.9f * t + 0.1f);
    z.outputGain = std::pow (10.0f, dB / 20.0f);
    z.updateCoefficients();
    z.gain = std::pow (10.0f, 4.0f * dB / 20.0f);
    z.updateCoefficients();
}

void WayHugeSwollenPickleMKII::applySustain (float t) noexcept
{
    const float u = 0.92f * t;
    const float upper = (1.0f - u) * 100.0f;
    const float lower = u * 100.0f;
    components[11] = legConductance (static_cast<double> (upper) * 1000.0 + 1.0);
    components[12] = legConductance (static_cast<double> (lower) * 1000.0 + 1000.0);
}

void WayHugeSwollenPickleMKII::applyClip (float t) noexcept
{
    const float first = (1.0f - t) * 500.0f;
    const float second = t * 500.0f;
    components[15] = legConductance (static_cast<double> (first) * 1000.0 + 1.0);
    components[16] = legConductance (static_cast<double> (second) * 1000.0 + 1.0);
}

void WayHugeSwollenPickleMKII::applyCrunch (float t) noexcept
{
    const float x = t <= 0.5f ? (t + t) * 0.1f : (t - 0.5f) * 1.8f + 0.1f;
    const float scaled = x * 470.0f;
    components[27] = legConductance (static_cast<double> (scaled) * 1000.0 + 100.0);
    crunchTrimFilter.gain =
        t <= 0.5f ? 1.0f : static_cast<float> (std::pow (10.0, -3.2 * 2.0 * (static_cast<double> (t) - 0.5) / 20.0));
    crunchTrimFilter.updateCoefficients();
}

//======================================================================================================================
// Rate, reset, processing.

void WayHugeSwollenPickleMKII::onSampleRateChange (float newSampleRate)
{
    impedanceSimulator.setSampleRate (newSampleRate);
    solverSampleRate = newSampleRate;
    toneVolumeStage.setSampleRate (newSampleRate);
    fixedBoostFilter.sampleRate = newSampleRate;
    fixedBoostFilter.updateCoefficients();
    crunchTrimFilter.sampleRate = newSampleRate;
    crunchTrimFilter.updateCoefficients();
    applyCircuitKnobs();
}

void WayHugeSwollenPickleMKII::loadReferenceState() noexcept
{
    for (int i = 0; i < numNodes; ++i)
    {
        nodes[i][1] = referenceNodeVoltages[i];
        nodes[i][2] = referenceNodeVoltages[i];
        outputNodeVoltages[i] = 0.0;
    }
    inputs[1] = 0.0;
    inputs[2] = 0.0;
    for (double& current : capacitorCurrents)
        current = 0.0;
}

void WayHugeSwollenPickleMKII::onMemoryReset()
{
    impedanceSimulator.resetMemory();
    loadReferenceState();
    toneVolumeStage.resetMemory();
    for (auto* f : { &fixedBoostFilter, &crunchTrimFilter })
        f->x1 = f->x2 = f->y1 = f->y2 = 0.0;
}

void WayHugeSwollenPickleMKII::onProcessMono (double* in, double* out, int numSamples)
{
    impedanceSimulator.processMono (in, out, numSamples);
    if (numSamples <= 0)
    {
        toneVolumeStage.process (out, out, numSamples);
        return;
    }
    if (circuitKnobChanges.load (std::memory_order_acquire) != appliedCircuitKnobChanges)
        applyCircuitKnobs();

    for (int i = 0; i < numSamples; ++i)
        out[i] = solveSample (out[i]);

    toneVolumeStage.process (out, out, numSamples);
    for (int i = 0; i < numSamples; ++i)
        out[i] = fixedBoostFilter.processSample (out[i]);
    for (int i = 0; i < numSamples; ++i)
        out[i] = crunchTrimFilter.processSample (out[i]);
}

//======================================================================================================================
// The circuit solver.

double WayHugeSwollenPickleMKII::solveSample (double vin) noexcept
{
    const double* const c = components;
    const double fs = static_cast<double> (solverSampleRate);
    inputs[0] = vin;

    // The linear part of the system is the same for every iteration of the sample: conductances, capacitor
    // companions (with their history) and the eliminated nodes' branches, as J x + offset.
    NewtonSystem linear{};
    double x[numUnknowns];
    auto terminal = [&] (int node, int& u) -> double
    {
        u = -1;
        switch (node)
        {
        case ground:
            return 0.0;
        case rail9:
            return c[0];
        case rail788:
            return c[1];
        case rail786:
            return c[2];
        case inputNode:
            return vin;
        default:
            u = unknownIndex[node];
            return 0.0;
        }
    };
    // Stamped with all unknowns at 0, so that the residual holds the constant part alone.
    for (const Conductance& g : conductances)
    {
        int ua, ub;
        const double va = terminal (g.a, ua), vb = terminal (g.b, ub);
        linear.stamp (ua, ub, va, vb, c[g.entry], 0.0);
    }
    bool eliminatedCapacitor[numCapacitors] = {};
    for (const EliminatedNode& e : eliminatedNodes)
    {
        const Capacitor& cap = capacitors[e.capacitor];
        eliminatedCapacitor[e.capacitor] = true;
        const double gc = 2.0 * c[cap.entry] * fs;
        const double conductance = c[e.conductance];
        const double previousAcross = nodes[e.c][1] - nodes[e.m][1];
        const double previousCurrent = cap.a == e.c ? capacitorCurrents[e.capacitor] : -capacitorCurrents[e.capacitor];
        const double sum = conductance + gc;
        // Current from c to g through the capacitor and the conductance in series.
        int uc, ug;
        const double vc = terminal (e.c, uc), vg = terminal (e.g, ug);
        linear.stamp (uc, ug, vc, vg, conductance * gc / sum,
                      -conductance * (gc * previousAcross + previousCurrent) / sum);
    }
    for (int k = 0; k < numCapacitors; ++k)
    {
        if (eliminatedCapacitor[k])
            continue;
        const Capacitor& cap = capacitors[k];
        const double gc = 2.0 * c[cap.entry] * fs;
        const double previousAcross = nodes[cap.a][1] - (cap.b == ground ? 0.0 : nodes[cap.b][1]);
        int ua, ub;
        const double va = terminal (cap.a, ua), vb = terminal (cap.b, ub);
        linear.stamp (ua, ub, va, vb, gc, -gc * previousAcross - capacitorCurrents[k]);
    }

    for (int k = 0; k < numUnknowns; ++k)
    {
        const int n = unknownNodes[k];
        x[k] = 2.0 * nodes[n][1] - nodes[n][2];
    }

    double stepFactor = 1.0;
    int budget = iterationBudget;
    int j = 0;
    bool converged = false;
    bool gaveUp = false;
    const double tol = static_cast<double> (tolerance);
    const WayHugeSwollenPickleMKIIModel::BJTModel* const transistors[3] = { transistor1, transistor2, transistor3 };
    static constexpr int transistorNodes[3][3] = { { 0, 1, 2 },
                                                   { 6, 11, 12 },
                                                   { 14, 17, 18 } }; // base, collector, emitter
    const ShockleyAntiparallelDiodesCurrentModel* const pairs[3] = { diodePair1, ledPair, diodePair2 };
    static constexpr int pairNodes[3][2] = { { 11, 9 }, { 11, 10 }, { 17, 16 } }; // Vi, Vo
    static constexpr int clampedUnknowns[4] = { 1, 7, 11, 12 };                   // nodes 1, 11, 17, 18

    for (;;)
    {
        if (j > budget)
        {
            stepFactor *= dampingFactor;
            for (int k = 0; k < numUnknowns; ++k)
                x[k] = nodes[unknownNodes[k]][1];
            budget *= 2;
            j = 0;
        }
        iterationCount += 1.0;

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
        double v[numNodes] = {};
        for (int k = 0; k < numUnknowns; ++k)
            v[unknownNodes[k]] = x[k];
        if (iterateObserver != nullptr)
            iterateObserver (v, iterateObserverContext);

        NewtonSystem system = linear;
        for (int r = 0; r < numUnknowns; ++r)
        {
            double sum = system.residual[r];
            for (int k = 0; k < numUnknowns; ++k)
                sum += linear.jacobian[r][k] * x[k];
            system.residual[r] = sum;
        }

        for (int t = 0; t < 3; ++t)
        {
            const int nb = transistorNodes[t][0], nc = transistorNodes[t][1], ne = transistorNodes[t][2];
            const int by[3] = { nb, ne, nc };
            double ib, ic, base[3], collector[3];
            transistors[t]->base->calculateBaseCurrentAndDerivatives (v[nb], v[ne], v[nc], ib, base[0], base[1],
                                                                      base[2]);
            transistors[t]->collector->calculateCollectorCurrentAndDerivatives (v[nb], v[ne], v[nc], ic, collector[0],
                                                                                collector[1], collector[2]);
            // Ib flows from the base node into the transistor, Ic from the collector node; Ib + Ic leaves the
            // transistor into the emitter node.
            system.addLeaving (nb, ib, by, base, 3);
            system.addLeaving (nc, ic, by, collector, 3);
            const double entering[3] = { -(base[0] + collector[0]), -(base[1] + collector[1]),
                                         -(base[2] + collector[2]) };
            system.addLeaving (ne, -(ib + ic), by, entering, 3);
        }
        for (int p = 0; p < 3; ++p)
        {
            const int ni = pairNodes[p][0], no = pairNodes[p][1];
            const int by[2] = { ni, no };
            double current, d[2];
            pairs[p]->calculateSymmetricCurrentAndDerivatives (v[ni], v[no], current, d[0], d[1]);
            // The current flows from the Vo node through the pair into the Vi node.
            system.addLeaving (no, current, by, d, 2);
            const double negated[2] = { -d[0], -d[1] };
            system.addLeaving (ni, -current, by, negated, 2);
        }

        system.solve();

        converged = true;
        for (int k = 0; k < numUnknowns; ++k)
        {
            const double delta = system.residual[k];
            x[k] -= stepFactor * delta;
            if (!(std::abs (delta) <= tol))
                converged = false;
        }
        if (budget >= 200)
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
    iterationCount = 0.0;

    bool reset = gaveUp;
    if (!reset)
    {
        for (int k = 0; k < numUnknowns; ++k)
            nodes[unknownNodes[k]][0] = x[k];
        for (const EliminatedNode& e : eliminatedNodes)
        {
            const Capacitor& cap = capacitors[e.capacitor];
            const double gc = 2.0 * c[cap.entry] * fs;
            const double conductance = c[e.conductance];
            const double previousAcross = nodes[e.c][1] - nodes[e.m][1];
            const double previousCurrent =
                cap.a == e.c ? capacitorCurrents[e.capacitor] : -capacitorCurrents[e.capacitor];
            const double vg = e.g == ground ? 0.0 : nodes[e.g][0];
            nodes[e.m][0] =
                (conductance * vg + gc * (nodes[e.c][0] - previousAcross) - previousCurrent) / (conductance + gc);
        }

        const double v19 = nodes[19][0];
        const bool dead = std::abs (inputs[0]) > 1e-9 && std::abs (inputs[1]) > 1e-9 && std::abs (inputs[2]) > 1e-9 &&
                          iterations == 1 && std::abs (v19) < 1e-6 && std::abs (nodes[19][1]) < 1e-6 &&
                          std::abs (nodes[19][2]) < 1e-6;
        reset = dead;
    }

    if (reset)
    {
        loadReferenceState();
        lastSampleReset = true;
    }
    else
    {
        for (int k = 0; k < numCapacitors; ++k)
        {
            const Capacitor& cap = capacitors[k];
            const double gc = 2.0 * c[cap.entry] * fs;
            const double bNow = cap.b == ground ? 0.0 : nodes[cap.b][0];
            const double bBefore = cap.b == ground ? 0.0 : nodes[cap.b][1];
            capacitorCurrents[k] = gc * ((nodes[cap.a][0] - bNow) - (nodes[cap.a][1] - bBefore)) - capacitorCurrents[k];
        }
        for (int n = 0; n < numNodes; ++n)
        {
            nodes[n][2] = nodes[n][1];
            nodes[n][1] = nodes[n][0];
            outputNodeVoltages[n] = nodes[n][0];
        }
        inputs[2] = inputs[1];
        inputs[1] = inputs[0];
        lastSampleReset = false;
    }
    return outputNodeVoltages[outputNodeIndex];
}

} // namespace VantorLib
