/*
 * Sweeps the DC operating point of one pentode stage over input voltage and records the solutions
 * as curve tables. A single ascending pass covers both requested grids, so a voltage they share is
 * solved once and feeds both. Each solution is the starting point of the next solve, which makes
 * the order of the sweep part of the result.
 */
#include "VantorLib/stages/PentodeCurveGenerator.h"

#include "VantorLib/stages/BasePentodeStage.h"

#include <algorithm>
#include <cmath>

namespace VantorLib
{

ZoelzerPentodeGridCurrentModel::Parameters PentodeCurveGenerator::scaledGridLaw (double factor) noexcept
{
    const ZoelzerPentodeGridCurrentModel::Parameters& n = nominalPentodeGridLaw;
    // The factor multiplies gg, c and xi, while ig0 is carried over unscaled.
    return { n.gg * factor, n.c * factor, n.xi * factor, n.ig0 };
}

PentodeCurveSet PentodeCurveGenerator::generate (const PentodeCurveRequest& request)
{
    PentodeCurveSet set;
    const int type = int (request.type);
    // This must precede the lookup of the type's constants, which has no range check of its own.
    if (type < 0 || type >= PentodeType::count)
        return set;
    const PentodeLawSet laws (pentodeTypeConstants[type], request.lawFactor, scaledGridLaw (request.lawFactor));
    const BasePentodeStage stage (laws.model, request.components, 44100.0);
    const PentodeStageComponents& c = request.components;

    const PentodeCurveGrid& main = request.mainGrid;
    const PentodeCurveGrid& grid = request.gridCurrentGrid;
    // A negative count is clamped to 0, since converting it to size_t would ask for an enormous
    // reservation.
    const auto reserve = [] (std::vector<double>& v, std::int32_t n) { v.reserve (size_t (std::max (n, 0))); };
    reserve (set.plateVoltageX, main.count);
    reserve (set.plateVoltageY, main.count);
    reserve (set.screenCurrentX, main.count);
    reserve (set.screenCurrentY, main.count);
    reserve (set.gridCurrentX, grid.count);
    reserve (set.gridCurrentY, grid.count);

    const bool hasMain = main.count > 0;
    const bool hasGrid = grid.count > 0;
    if (!hasMain && !hasGrid)
        return set;
    // An empty grid is left out of the bounds, as its first value would stretch the sweep for
    // nothing. With main from -800 for 1000 points and grid from -50 for 300, t runs from -800 to
    // 249.
    const std::int64_t first = !hasMain   ? grid.firstTenths
                               : !hasGrid ? main.firstTenths
                                          : std::min (main.firstTenths, grid.firstTenths);
    const std::int64_t end = !hasMain   ? grid.endTenths()
                             : !hasGrid ? main.endTenths()
                                        : std::max (main.endTenths(), grid.endTenths());

    PentodeStageStatus status;
    bool started = false;
    for (std::int64_t t = first; t < end; ++t)
    {
        const bool inMain = hasMain && t >= main.firstTenths && t < main.endTenths();
        const bool inGrid = hasGrid && t >= grid.firstTenths && t < grid.endTenths();
        // Between two grids that don't touch, nothing is solved; the next solve starts from the
        // last solution before the gap.
        if (!inMain && !inGrid)
            continue;

        // Dividing the integer gives the same doubles as PentodeCurveGrid::at, where adding up 0.1
        // would drift.
        const double x = double (t) / 10.0;
        if (!started)
        {
            status.vg = x;
            status.vk = 0.0;
            status.vs = c.screenSupplyVoltage;
            status.vp = c.plateSupplyVoltage;
            started = true;
        }
        // The status carries the starting point in and the solution out, so it must outlive the
        // loop body.
        const NewtonOutcome outcome = stage.polarizeDC (x, status);
        ++set.points;
        set.totalIterations += outcome.iterations;
        set.mostIterations = std::max (set.mostIterations, std::int32_t (outcome.iterations));
        // A solve that did not converge is only counted; its values still enter the tables below,
        // so the caller has to look at this count.
        if (!outcome.converged)
            ++set.unconverged;

        if (inMain)
        {
            set.plateVoltageX.push_back (x);
            set.plateVoltageY.push_back (status.vp);
            set.screenCurrentX.push_back (x);
            set.screenCurrentY.push_back (status.is);
        }
        if (inGrid)
        {
            set.gridCurrentX.push_back (x);
            set.gridCurrentY.push_back (status.ig);
        }
    }
    return set;
}

} // namespace VantorLib
