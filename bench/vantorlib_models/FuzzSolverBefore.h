#pragma once

// The fuzz pedal's circuit solver as it was before the sparse solve and the cached linear part: the "before" side of
// BM_FuzzSolver, so that both are measured in the same run. A copy for the benchmark alone; it reads the component
// values, reference voltages and device laws of a model built at the same rate and knobs.

#include "VantorLib/models/WayHugeSwollenPickleMKII/WayHugeSwollenPickleMKII.h"

#include <cmath>
#include <cstdint>

namespace FuzzSolverBeforeBench
{

using namespace VantorLib;

constexpr int numNodes = 20;
constexpr int numCapacitors = 13;

constexpr int ground = -1;

/** A capacitor: its entry in the component table and its two nodes (current counted from a to b). */
struct Capacitor
{
    int entry, a, b;
};
constexpr Capacitor capacitors[numCapacitors] = { { 6, 0, 1 },    { 8, 1, ground }, { 9, 1, 3 },    { 13, 4, 5 },
                                                  { 19, 6, 11 },  { 20, 7, 9 },     { 21, 8, 10 },  { 23, 11, ground },
                                                  { 24, 11, 13 }, { 30, 14, 17 },   { 31, 15, 16 }, { 33, 17, ground },
                                                  { 34, 17, 19 } };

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

constexpr int unknownNodes[13] = { 0, 1, 2, 4, 6, 9, 10, 11, 12, 14, 16, 17, 18 };
constexpr int unknownIndex[numNodes] = { 0, 1, 2, -1, 3, -1, 4, -1, -1, 5, 6, 7, 8, -1, 9, -1, 10, 11, 12, -1 };

constexpr int numUnknowns = 13;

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

class FuzzSolverBefore
{
public:
    explicit FuzzSolverBefore (const WayHugeSwollenPickleMKII& model)
        : transistor1 (&WayHugeSwollenPickleMKIIModel::bjtModel),
          transistor2 (&WayHugeSwollenPickleMKIIModel::bjtModel),
          transistor3 (&WayHugeSwollenPickleMKIIModel::bjtModel),
          diodePair1 (&WayHugeSwollenPickleMKIIModel::diodeModel1), ledPair (&WayHugeSwollenPickleMKIIModel::ledModel),
          diodePair2 (&WayHugeSwollenPickleMKIIModel::diodeModel2), solverSampleRate (model.getSolverSampleRate())
    {
        for (int i = 0; i < WayHugeSwollenPickleMKII::numComponents; ++i)
            components[i] = model.getComponents()[i];
        for (int i = 0; i < numNodes; ++i)
            referenceNodeVoltages[i] = model.getReferenceNodeVoltages()[i];
        loadReferenceState();
    }

    void loadReferenceState() noexcept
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

    int getLastIterationCount() const noexcept { return lastIterationCount; }
    bool lastSampleWasReset() const noexcept { return lastSampleReset; }
    std::uint64_t getTotalIterations() const noexcept { return totalIterations; }

    double solveSample (double vin) noexcept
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
            const double previousCurrent =
                cap.a == e.c ? capacitorCurrents[e.capacitor] : -capacitorCurrents[e.capacitor];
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
                transistors[t]->collector->calculateCollectorCurrentAndDerivatives (
                    v[nb], v[ne], v[nc], ic, collector[0], collector[1], collector[2]);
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
            const bool dead = std::abs (inputs[0]) > 1e-9 && std::abs (inputs[1]) > 1e-9 &&
                              std::abs (inputs[2]) > 1e-9 && iterations == 1 && std::abs (v19) < 1e-6 &&
                              std::abs (nodes[19][1]) < 1e-6 && std::abs (nodes[19][2]) < 1e-6;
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
                capacitorCurrents[k] =
                    gc * ((nodes[cap.a][0] - bNow) - (nodes[cap.a][1] - bBefore)) - capacitorCurrents[k];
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

private:
    const WayHugeSwollenPickleMKIIModel::BJTModel* transistor1;
    const WayHugeSwollenPickleMKIIModel::BJTModel* transistor2;
    const WayHugeSwollenPickleMKIIModel::BJTModel* transistor3;
    const ShockleyAntiparallelDiodesCurrentModel* diodePair1;
    const ShockleyAntiparallelDiodesCurrentModel* ledPair;
    const ShockleyAntiparallelDiodesCurrentModel* diodePair2;
    float solverSampleRate;
    double components[WayHugeSwollenPickleMKII::numComponents];
    double referenceNodeVoltages[numNodes];
    double inputs[3] = {};
    double nodes[numNodes][3] = {};
    double capacitorCurrents[numCapacitors] = {};
    double outputNodeVoltages[numNodes] = {};
    int outputNodeIndex = 19;
    double iterationCount = 0.0;
    double dampingFactor = 0.72;
    int iterationBudget = 20;
    float tolerance = 0.001f;
    int lastIterationCount = 0;
    bool lastSampleReset = false;
    std::uint64_t totalIterations = 0;
    void (*iterateObserver) (const double*, void*) = nullptr; // never set: kept so that the loop is today's
    void* iterateObserverContext = nullptr;
};

} // namespace FuzzSolverBeforeBench
