#pragma once

#include "VantorLib/stages/PentodeStageComponents.h"
#include "VantorLib/stages/PentodeType.h"

#include <cstdint>
#include <vector>

namespace VantorLib
{

/** A uniform grid of input voltages in steps of 0.1 V: x_i = (first + i) / 10 for i = 0 .. count - 1, first in
    tenths of a volt, so that every x is the double nearest to its decimal value. */
struct PentodeCurveGrid
{
    std::int32_t firstTenths = 0;
    std::int32_t count = 0;

    double at (std::int32_t i) const noexcept { return double (firstTenths + i) / 10.0; }
    /** One past the last point, in tenths. */
    std::int64_t endTenths() const noexcept { return std::int64_t (firstTenths) + count; }
};

/** What one side of a push-pull pair is swept for: its components, its type, the law factor f (every device
    constant of the type and of the grid law is nominal x f), the grid of the plate-voltage and screen-current
    tables and the grid of the grid-current table. */
struct PentodeCurveRequest
{
    PentodeStageComponents components;
    PentodeType::Value type = PentodeType::EL34;
    double lawFactor = 1.0;
    PentodeCurveGrid mainGrid;
    PentodeCurveGrid gridCurrentGrid;
};

/** The curve tables of one side: plate voltage (V) and screen current (A) over the main grid, grid current (A)
    over the grid-current grid; with what the sweep's Newton solves took. */
struct PentodeCurveSet
{
    std::vector<double> plateVoltageX, plateVoltageY;
    std::vector<double> screenCurrentX, screenCurrentY;
    std::vector<double> gridCurrentX, gridCurrentY;

    std::int32_t points = 0;          // inputs solved (the union of the two grids)
    std::int32_t unconverged = 0;     // solves that stopped at the iteration limit or on a NaN
    std::int32_t mostIterations = 0;  // the most any solve needed
    std::int64_t totalIterations = 0; // over all solves
};

/** The sweep that makes the curve tables of the power stage's pairs. It builds the side's laws (PentodeLawSet with
    the factor, the grid law nominal x f too) and a BasePentodeStage of the components, then solves the stage's DC
    operating point at every input of the union of the two grids in ascending order: the first from {Vg x0, Vk 0,
    Vs Vss, Vp B+}, each later one by polarizeDC warm-started from the previous solution. It records Vp, Is = (Vss
    - Vs)/Rs and Ig = (x - Vg)/Rg of each solution. Deterministic: the same request gives the same bits. A type outside
   0 .. 6 gives an empty set. */
class PentodeCurveGenerator
{
public:
    static PentodeCurveSet generate (const PentodeCurveRequest& request);

    /** The grid law nominal x factor. */
    static ZoelzerPentodeGridCurrentModel::Parameters scaledGridLaw (double factor) noexcept;
};

} // namespace VantorLib
