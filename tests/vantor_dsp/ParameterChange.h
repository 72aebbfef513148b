#pragma once

namespace tessivar::test
{

/** A record of the shape the crossfaders hand over: which parameter, and its new value. */
struct ParameterChange
{
    int parameterIndex = 0;
    float value = 0.0f;
};

} // namespace tessivar::test
