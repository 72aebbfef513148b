#pragma once

#include "vantor_components/programs/Program.h"

namespace tessivar::test
{

/** A three-parameter program whose values (value, value + 0.1, value + 0.2) are also its defaults, for the
    parameter mirror tests. */
inline Vantor::Program makeProgram (float value)
{
    Vantor::Program program ("Mirrored", 3, Vantor::String());
    for (int i = 0; i < 3; ++i)
        program.setParameterValue (i, value + 0.1f * static_cast<float> (i));
    program.setCurrentParametersAsDefaultValue();
    return program;
}

} // namespace tessivar::test
