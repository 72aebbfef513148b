#pragma once

#include "VantorLib/devices/KorenPentodePlateCurrentModel.h"
#include "VantorLib/devices/KorenPentodeScreenCurrentModel.h"
#include "VantorLib/devices/PentodeModel.h"
#include "VantorLib/devices/ZoelzerPentodeGridCurrentModel.h"

#include <cstdint>

namespace VantorLib
{

/** The power tubes the push-pull power stage offers, one pair each. */
struct PentodeType
{
    enum Value : std::int32_t
    {
        EL34 = 0,
        GC6L6 = 1,
        KT88 = 2,
        KT77 = 3,
        Pentode4 = 4,
        Pentode5 = 5,
        Pentode6 = 6
    };

    static constexpr int count = 7;
};

/** The nominal device constants of one pentode type: the Koren plate law (mu, Ex, Kg1, Kg2, Kp, Kvb, grid offset
    0), the Koren screen law (mu, Ex, Kg2, the same values), the plate resistance and the three capacitances. */
struct PentodeTypeConstants
{
    double mu, ex, kg1, kg2, kp, kvb;
    double plateResistance;         // rp, ohms
    double gridCathodeCapacitance;  // Cgk, farads
    double gridPlateCapacitance;    // Cgp, farads
    double plateCathodeCapacitance; // Cpk, farads
};

/** By PentodeType value. */
inline constexpr PentodeTypeConstants pentodeTypeConstants[PentodeType::count] = {
    { 11, 1.35, 650, 4200, 60, 24, 4700, 2.3e-12, 2.4e-12, 9e-13 },
    { 8.7, 1.35, 1460, 4500, 48, 12, 4700, 2.3e-12, 2.4e-12, 9e-13 },
    { 8.8, 1.35, 730, 4200, 32, 16, 4700, 2.3e-12, 2.4e-12, 9e-13 },
    { 12.49, 1.487, 1058.5, 4500, 56.64, 19.4, 4700, 1.65e-11, 1e-12, 9e-12 },
    { 21.29, 1.24, 401.7, 4500, 111.04, 17.9, 4700, 1e-11, 6e-13, 5.1e-12 },
    { 12.67, 1.198, 915, 4500, 38.07, 30.2, 1000, 1.4e-11, 8.5e-13, 1.2e-11 },
    { 8.45, 1.247, 642.5, 4500, 48.92, 20.9, 16000, 1.5e-11, 1e-11, 1.3e-12 },
};

/** The grid-current law every type shares, nominal, and as the push and the pull tube of the power stage take it
    (the nominal values x 1.025 and x 0.975). */
inline constexpr ZoelzerPentodeGridCurrentModel::Parameters nominalPentodeGridLaw{ 0.0003263, 11.99, 1.156, 0 };
inline constexpr ZoelzerPentodeGridCurrentModel::Parameters pushPentodeGridLaw{ 0.0003344575, 12.28975, 1.1849, 0 };
inline constexpr ZoelzerPentodeGridCurrentModel::Parameters pullPentodeGridLaw{ 0.0003181425, 11.69025, 1.1271, 0 };

/** The mismatch of a push-pull pair: every device constant of the push tube is the nominal value x 1.025, of the
    pull tube x 0.975. */
inline constexpr double pushPentodeFactor = 1.025;
inline constexpr double pullPentodeFactor = 0.975;

/** The three laws of one pentode and the device record that points at them. Not copyable (the record points into
    the object). */
struct PentodeLawSet
{
    /** The type's plate and screen laws, rp and capacitances, each nominal value x factor, with the grid law given. */
    PentodeLawSet (const PentodeTypeConstants& nominal, double factor,
                   const ZoelzerPentodeGridCurrentModel::Parameters& gridParameters) noexcept
        : plateLaw ({ nominal.mu * factor, nominal.ex * factor, nominal.kg1 * factor, nominal.kg2 * factor,
                      nominal.kp * factor, nominal.kvb * factor, 0.0 }),
          screenLaw ({ nominal.mu * factor, nominal.ex * factor, nominal.kg2 * factor }),
          gridLaw (gridParameters), model{ &this->gridLaw,
                                           &screenLaw,
                                           &plateLaw,
                                           nominal.plateResistance * factor,
                                           nominal.gridCathodeCapacitance * factor,
                                           nominal.gridPlateCapacitance * factor,
                                           nominal.plateCathodeCapacitance * factor }
    {
    }

    PentodeLawSet (const PentodeLawSet&) = delete;
    PentodeLawSet& operator= (const PentodeLawSet&) = delete;

    KorenPentodePlateCurrentModel plateLaw;
    KorenPentodeScreenCurrentModel screenLaw;
    ZoelzerPentodeGridCurrentModel gridLaw;
    PentodeModel model;
};

} // namespace VantorLib
