// What the stage commands print alike: table samples, the DC blocker, and the blocker after rate changes.
#pragma once

#include "Json.h"
#include "JsonInput.h"
#include "Options.h"

#include "TriodeDeviceSets.h"
#include "VantorLib/stages/DCBlocker.h"
#include "VantorLib/tables/SplineTable.h"

#include <string>
#include <vector>

namespace probe
{

/** The named device set of "deviceSet"; throws ProbeError, listing the known names, for an unknown one. */
inline const VantorLib::TriodeModel& deviceSetMember (const Vantor::Variant& description)
{
    const std::string name = textMember (description, "deviceSet");
    if (const VantorLib::TriodeModel* model = tessivar::test::triodes::findDeviceSet (name))
        return *model;
    std::string known;
    for (const auto& set : tessivar::test::triodes::deviceSets)
        known += (known.empty() ? "" : ", ") + std::string (set.name);
    throw ProbeError ("unknown device set '" + name + "' (known: " + known + ")");
}

/** The table's sample abscissae or ordinates (a SplineTable or a ClampedSplineTable). */
template <typename Table>
std::vector<double> tableX (const Table& table)
{
    const auto& spline = table.interpolator;
    return std::vector<double> (spline.getX(), spline.getX() + spline.getCount());
}

template <typename Table>
std::vector<double> tableY (const Table& table)
{
    const auto& spline = table.interpolator;
    return std::vector<double> (spline.getY(), spline.getY() + spline.getCount());
}

/** Coefficient, corner, rate, previous input and previous output. */
inline std::vector<double> blockerValues (const VantorLib::DCBlocker& blocker)
{
    return { blocker.coefficient, blocker.cornerFrequency, blocker.sampleRate, blocker.previousInput,
             blocker.previousOutput };
}

/** The blocker's coefficient after each of the rates in "setRates", set one after another on one stage. */
template <typename Stage>
void describeRateChanges (Stage& stage, const Vantor::Variant& description, JsonObject& result)
{
    std::vector<std::vector<double>> rows;
    for (const double rate : numberList (description, "setRates"))
    {
        stage.setSampleRate (rate);
        const VantorLib::DCBlocker& blocker = stage.getDCBlocker();
        rows.push_back ({ rate, stage.getSampleRate(), stage.getSamplePeriod(), blocker.coefficient,
                          blocker.cornerFrequency, blocker.sampleRate });
    }
    result.add ("rateChanges", rows);
}

} // namespace probe
