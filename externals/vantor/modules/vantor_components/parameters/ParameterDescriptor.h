#pragma once

#include "vantor_components/parameters/Range.h"
#include "vantor_core/containers/Array.h"
#include "vantor_core/text/String.h"

#include <cstdint>
#include <functional>

namespace Vantor
{

/** How a parameter maps its normalised value to a plain one and how that value prints.

    Known as ParametricComponent::Parameter::Descriptor. Copied whole whenever it is installed in a
    parameter, so a component never shares a descriptor with its caller. */
class ParameterDescriptor
{
public:
    /** Prints a plain value within a maximum length; empty means the host bridge's default format. */
    using ValueToTextFunction = std::function<String (float value, int maximumLength)>;

    /** Builds the descriptors of continuous parameters with the curve factors of this system. */
    class Builder
    {
    public:
        /** Range {minimum, maximum, scale type, factor, break, true, true}: factor 9 for the bent and
            S-shaped types 1 to 4, factor 0.5 and break 0.1 for the break-point types 5 and 6, both 0
            otherwise; kind 1, the given decimals and unit, no texts, no flags, no external name, no
            value-to-text function. */
        static ParameterDescriptor continuous (float minimum, float maximum, ScaleType scaleType, const String& unit,
                                               int decimals);
    };

    /** 0 or 1: continuous. 2 or more: a list of texts, one per step. */
    static constexpr std::int32_t continuousKind = 1;

    Range<float> range;
    std::int32_t kind = continuousKind;
    /** Decimals of the default value text; 0 or less prints an integer. */
    std::int32_t decimals = 2;
    /** Appended to value texts. */
    String unit = String::empty;
    /** The step texts of a list parameter. */
    Array<String> texts;
    /** Bits: ParametricComponent::notStoredFlag, ParametricComponent::lockedFlag. */
    std::uint64_t flags = 0;
    /** The display name shown to hosts. */
    String externalName = String::empty;
    ValueToTextFunction valueToText;
    /** The host parameter of this parameter is a meta parameter. */
    bool metaParameter = false;
    /** The version given to the host parameter's identifier. */
    std::int32_t versionHint = 1;
};

} // namespace Vantor
