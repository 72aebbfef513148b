#pragma once

#include "VantorLib/filters/IIRFilter.h"

#include <cassert>

namespace VantorLib
{

/** An IIR filter with P knob values (normalised floats, 0.5 at construction) from which a concrete stage computes
    its analog coefficients.

    A stage overrides onParameterValueChange() with its coefficient function: fill the analog arrays from the knobs
    (and its constants, reading the rate through getSampleRate()) and call updateCoefficients(). Its constructor
    calls that function once. */
template <typename T, int N, int P, template <typename> class Form, ZTransformMethod Method>
class ParametricIIRFilter : public IIRFilter<T, N, Form, Method>
{
public:
    static_assert (P >= 1, "a parametric filter has at least one knob");

    static constexpr int numParameters = P;

    explicit ParametricIIRFilter (float sampleRate) : IIRFilter<T, N, Form, Method> (sampleRate)
    {
        for (int i = 0; i < P; ++i)
            parameters[i] = 0.5f;
    }

    ~ParametricIIRFilter() override = default;

    /** Knob index in 0 .. P - 1. With update false only stores the value. With update true calls
        onParameterValueChange (index, value) while the knob still holds its old value, stores the value, then calls
        onParameterValueChange() to recompute the coefficients. */
    virtual void setParameter (int index, float value, bool update)
    {
        assert (index >= 0 && index < P);
        if (update)
        {
            onParameterValueChange (index, value);
            parameters[index] = value;
            onParameterValueChange();
        }
        else
        {
            parameters[index] = value;
        }
    }

    float getParameter (int index) const noexcept
    {
        assert (index >= 0 && index < P);
        return parameters[index];
    }

    int getNumParameters() const noexcept { return P; }

    /** The stage's coefficient function; does nothing here. */
    virtual void onParameterValueChange() {}

    /** Called before a knob changes, with its index and new value; does nothing here. */
    virtual void onParameterValueChange (int index, float value)
    {
        (void)index;
        (void)value;
    }

protected:
    float parameters[P];
};

} // namespace VantorLib
