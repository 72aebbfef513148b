// Curve tables for the pentode stage tests, the probe and the benchmarks: the amplifier models' request files
// (tests/vantorlib/pentode_curves), sides generated in-process, and loading a side into a push-pull pair.
#pragma once

#include "VantorLib/stages/ParametricPushPullPentodeCoupledStages.h"
#include "VantorLib/stages/PentodeCurveGenerator.h"
#include "VantorLib/stages/PentodeCurveRequestFile.h"

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace tessivar::test::pentodes
{

/** The models whose request files are in tests/vantorlib/pentode_curves, by file name. */
inline const char* const requestModels[] = { "AmpegSVT",   "DiezelVH4",       "Peavey5150II",
                                             "Uberschall", "MesaTripleCrown", "BrannochReravuZoduzirir" };

/** The entries of one model's request file (folder: the tests/vantorlib folder). */
inline std::vector<VantorLib::PentodeCurveRequestEntry> readRequests (const std::string& folder,
                                                                      const std::string& model)
{
    const std::string path = folder + "/pentode_curves/" + model + ".request";
    std::ifstream in (path, std::ios::binary);
    if (!in)
        throw std::runtime_error ("cannot read " + path);
    const std::string text ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());
    std::vector<VantorLib::PentodeCurveRequestEntry> entries;
    std::string error;
    if (!VantorLib::PentodeCurveRequestFile::parse (text, entries, error))
        throw std::runtime_error (path + ": " + error);
    return entries;
}

/** The AmpegSVT power stage's components, push and pull alike. */
inline const VantorLib::PentodeStageComponents svtComponents{ 463, 460, 47000, 22, 2200, 1, 1e50, 1e50, 0, 0, 0 };

/** One side with the SVT's components on its grids: main grid from firstTenths to 462.0 V, grid-current grid from
    gridFirstTenths to 462.0 V. */
inline VantorLib::PentodeCurveSet svtSide (VantorLib::PentodeType::Value type, double factor, int firstTenths,
                                           int gridFirstTenths)
{
    VantorLib::PentodeCurveRequest r;
    r.components = svtComponents;
    r.type = type;
    r.lawFactor = factor;
    r.mainGrid = { firstTenths, 4620 - firstTenths + 1 };
    r.gridCurrentGrid = { gridFirstTenths, 4620 - gridFirstTenths + 1 };
    return VantorLib::PentodeCurveGenerator::generate (r);
}

/** Loads the three tables of a side into a stage. */
inline void loadSide (VantorLib::BaseUnbypassedCathodePentodeStage& stage, const VantorLib::PentodeCurveSet& set)
{
    stage.initGridCurrentInterpolator (set.gridCurrentX.data(), set.gridCurrentY.data(),
                                       std::int32_t (set.gridCurrentX.size()));
    stage.initScreenCurrentInterpolator (set.screenCurrentX.data(), set.screenCurrentY.data(),
                                         std::int32_t (set.screenCurrentX.size()));
    stage.initPlateVoltageInterpolator (set.plateVoltageX.data(), set.plateVoltageY.data(),
                                        std::int32_t (set.plateVoltageX.size()));
}

/** The SVT's three pairs and a kt77 pair on its components, generated once: push then pull per type 0 .. 3. */
inline const std::vector<VantorLib::PentodeCurveSet>& svtSides()
{
    using VantorLib::PentodeType;
    static const std::vector<VantorLib::PentodeCurveSet> sides{
        svtSide (PentodeType::EL34, 0.975, -2310, -21),  svtSide (PentodeType::EL34, 1.025, -2120, -19),
        svtSide (PentodeType::GC6L6, 0.975, -2840, -21), svtSide (PentodeType::GC6L6, 1.025, -2610, -19),
        svtSide (PentodeType::KT88, 0.975, -4080, -21),  svtSide (PentodeType::KT88, 1.025, -3730, -19),
        svtSide (PentodeType::KT77, 0.975, -2180, -21),  svtSide (PentodeType::KT77, 1.025, -2000, -19),
    };
    return sides;
}

/** Loads the tables of types 0 .. 3 into a power stage, as a model does. */
inline void loadSvtTables (VantorLib::ParametricPushPullPentodeCoupledStages& stage)
{
    const auto& sides = svtSides();
    for (int k = 0; k < 4; ++k)
    {
        VantorLib::PushPullPentodeCoupledStages& pair = *stage.getPair (k);
        loadSide (pair.getPushStage(), sides[size_t (2 * k)]);
        loadSide (pair.getPullStage(), sides[size_t (2 * k + 1)]);
    }
}

/** The SVT power stage's 22 components. */
inline VantorLib::PushPullPentodeCoupledStagesComponents svtPowerComponents()
{
    return { svtComponents, svtComponents };
}

} // namespace tessivar::test::pentodes
