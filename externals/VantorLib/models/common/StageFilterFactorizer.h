#pragma once

#include "VantorLib/filters/FilterFactorizerWrapper.h"

#include <memory>

namespace VantorLib
{

/** A factorizer that takes over a knob-driven stage filter, with the settings every amp model uses: roots by first
    free association in ascending magnitude, memories copied, linear crossfades, threshold 1000. */
template <typename Factorizer, typename Base>
std::unique_ptr<Factorizer> makeStageFilterFactorizer (Base* filter)
{
    return std::make_unique<Factorizer> (
        AutoPointer<Base, ObjectAllocator> (filter), Factorizer::RootsAssociationPolicy::FirstFreeAssociation,
        Factorizer::RootsSortingPolicy::AscendingMagnitude, Factorizer::FilterMemoryResetPolicy::CopyMemory,
        Factorizer::CrossfadePolicy::LinearCrossfade, 1000.0, false);
}

} // namespace VantorLib
