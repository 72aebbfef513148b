#pragma once

// The amp simulator with a pass-through amp in every slot (the placeholder model with each slot's record count), for
// the tests and probe runs that check what surrounds the models: voicing stages, routing, switches, rates.

#include "core/AmpSimulator.h"
#include "models/LiteModelWrapper.h"

#include "VantorLib/models/placeholders/PlaceholderAmpModel.h"

namespace tessivar::test
{

template <int N>
using PlaceholderAmpSlot = Vantor::LiteModelWrapper<VantorLib::PlaceholderAmpModel<N>, N>;

/** The record counts of the six slots' models. */
inline constexpr int ampSlotRecordCounts[AmpSimulator::numAmpSlots] = { 13, 19, 23, 20, 17, 26 };

inline const AmpSimulator::ModelFactories& placeholderAmpModels()
{
    static const AmpSimulator::ModelFactories models{
        &AmpSimulator::buildModel<PlaceholderAmpSlot<13>>, &AmpSimulator::buildModel<PlaceholderAmpSlot<19>>,
        &AmpSimulator::buildModel<PlaceholderAmpSlot<23>>, &AmpSimulator::buildModel<PlaceholderAmpSlot<20>>,
        &AmpSimulator::buildModel<PlaceholderAmpSlot<17>>, &AmpSimulator::buildModel<PlaceholderAmpSlot<26>>
    };
    return models;
}

} // namespace tessivar::test
