#pragma once

#include <type_traits>

namespace VantorLib
{

/** The loudspeaker load an amplifier's reactive power-amp filters are computed for: eleven values addressed by
    position 0 to 10. The meaning and the values of each position belong to the amplifier that installs the load. */
struct SpeakerReactiveLoad
{
    static constexpr int numValues = 11;

    double values[numValues];
};

static_assert (sizeof (SpeakerReactiveLoad) == SpeakerReactiveLoad::numValues * sizeof (double));
static_assert (std::is_standard_layout_v<SpeakerReactiveLoad> && std::is_trivially_copyable_v<SpeakerReactiveLoad>);

} // namespace VantorLib
