// The triode device sets the amplifier models build their stages on, and the component rows of the stages the
// tests use: shared by the stage tests, the probe (tools/probe) and the benchmarks (bench/vantorlib).
#pragma once

#include "VantorLib/devices/KorenTriodePlateCurrentModel.h"
#include "VantorLib/devices/QuadraticToLinearTriodeGridCurrentModel.h"
#include "VantorLib/devices/TriodeModel.h"
#include "VantorLib/devices/VantorTriodePlateCurrentModel.h"
#include "VantorLib/devices/ZoelzerTriodeGridCurrentModel.h"
#include "VantorLib/stages/TriodeStageComponents.h"

#include <string>

namespace tessivar::test::triodes
{

inline const VantorLib::KorenTriodePlateCurrentModel korenPlate ({ 94.08, 1.4, 1770, 630, 216, 0.424 });
inline const VantorLib::VantorTriodePlateCurrentModel vantorPlate ({ 89.5544, 4.171717e-8, 4.2, 1.09433e-6, 50.5,
                                                                     0.16 });
inline const VantorLib::QuadraticToLinearTriodeGridCurrentModel quadraticGrid ({ 0.0002152147111422227, 0, 0, 5 });
inline const VantorLib::ZoelzerTriodeGridCurrentModel zoelzerGrid ({ 1.156, 0.0003263, 11.99, 0 });

// {grid law, plate law, rp (ohms), Cgk, Cgp, Cpk (farads)}
inline const VantorLib::TriodeModel peavey5150IICompositeModel{ &quadraticGrid, &korenPlate, 62500,
                                                                2.3e-12,        2.4e-12,     9e-13 };
inline const VantorLib::TriodeModel peavey5150IIHdModelNoCi{ &quadraticGrid, &vantorPlate, 62500, 1e-15, 1e-15, 1e-15 };
inline const VantorLib::TriodeModel uberschallCompositeModel{
    &zoelzerGrid, &korenPlate, 62500, 2.3e-12, 2.4e-12, 9e-13
};

struct NamedDeviceSet
{
    const char* name;
    const VantorLib::TriodeModel* model;
};

inline const NamedDeviceSet deviceSets[] = {
    { "peavey5150II.compositeModel", &peavey5150IICompositeModel },
    { "peavey5150II.hdModelNoCi", &peavey5150IIHdModelNoCi },
    { "uberschall.compositeModel", &uberschallCompositeModel },
    { "mesaTripleCrown.compositeModel", &uberschallCompositeModel },
};

/** The device set of that name, or null. */
inline const VantorLib::TriodeModel* findDeviceSet (const std::string& name)
{
    for (const auto& set : deviceSets)
        if (name == set.name)
            return set.model;
    return nullptr;
}

// Stage rows: {B+ (V), Rg, Rp, Rk, RLp, RLk (ohms), Cx, coupling (F), spare}.
inline const VantorLib::TriodeStageComponents uberschallStage1{ 309,  73000,   180000, 1800, 500000,
                                                                1e12, 2.2e-11, 2.2e-8, 0 };
inline constexpr double uberschallStage1Ck = 4.7e-6; // farads
inline const VantorLib::TriodeStageComponents peavey5150IIStage1{ 340, 83000, 210000, 1820, 500000, 1e12, 0, 1e-6, 0 };
inline const VantorLib::TriodeStageComponents peavey5150IIStage2{
    340, 470000, 100000, 1820, 1470000, 1e12, 0, 1e-6, 0
};
inline const VantorLib::TriodeStageComponents peavey5150IIStage4{
    380, 220000, 220000, 1820, 1100000, 1e12, 0, 1e-6, 0
};
inline constexpr double peavey5150IICk = 1e-6; // farads, cathode bypass and output coupling alike

} // namespace tessivar::test::triodes
