/*
 * Puts filter templates, whose order and form are fixed at compile time, behind the run-time
 * interface AnyFilter. makeFilter maps the library, form and order to one template instance, make
 * constructs an adapter for it, and the adapter forwards the calls to the filter it holds by
 * value. A combination without an instance ends in a ProbeError, so callers do not get a null
 * pointer.
 */
#include "FilterAdapters.h"

#include "Options.h"

#include "VantorLib/filters/FilterInstances.h"
#include "vantor_dsp/iir/FilterInstances.h"

namespace probe
{
namespace
{
// Works with any filter type that offers a static order and these member names, so the two
// libraries' classes need no common base.
template <typename Filter>
class FilterAdapter final : public AnyFilter
{
public:
    explicit FilterAdapter (float sampleRate) : filter (sampleRate) {}

    int order() const override { return Filter::order; }

    bool setAnalogCoefficients (const double* denominator, const double* numerator) override
    {
        return filter.setAnalogCoefficients (denominator, numerator);
    }

    std::vector<double> digitalDenominator() const override
    {
        // The two pointers form a range of order + 1 values, which is copied, so the result stays
        // as it is when the coefficients change later.
        return { filter.getDigitalDenominator(), filter.getDigitalDenominator() + Filter::order + 1 };
    }

    std::vector<double> digitalNumerator() const override
    {
        return { filter.getDigitalNumerator(), filter.getDigitalNumerator() + Filter::order + 1 };
    }

    void process (double* input, double* output, int numSamples) override
    {
        filter.process (input, output, numSamples);
    }

    void resetMemory() override { filter.resetMemory(); }

    void impulseResponse (double* output, int numSamples, float sampleRate) const override
    {
        filter.getDigitalImpulseResponse (output, numSamples, sampleRate);
    }

private:
    Filter filter;
};

template <int N, template <typename> class Form>
using LibFilter = VantorLib::IIRFilter<double, N, Form, VantorLib::ZTransformMethod::bilinear>;

template <typename Filter>
std::unique_ptr<AnyFilter> make (float sampleRate)
{
    return std::make_unique<FilterAdapter<Filter>> (sampleRate);
}
} // namespace

std::unique_ptr<AnyFilter> makeFilter (const std::string& library, const std::string& form, int order, float sampleRate)
{
    using VantorLib::DFI;
    using VantorLib::TDFII;

    if (library == "vantorlib" && form == "tdfii")
    {
        // Every case is its own template instance. Order 9 has none and, like other unlisted
        // orders, leaves the switch for the throw at the end.
        switch (order)
        {
        case 2:
            return make<LibFilter<2, TDFII>> (sampleRate);
        case 3:
            return make<LibFilter<3, TDFII>> (sampleRate);
        case 4:
            return make<LibFilter<4, TDFII>> (sampleRate);
        case 5:
            return make<LibFilter<5, TDFII>> (sampleRate);
        case 6:
            return make<LibFilter<6, TDFII>> (sampleRate);
        case 7:
            return make<LibFilter<7, TDFII>> (sampleRate);
        case 8:
            return make<LibFilter<8, TDFII>> (sampleRate);
        case 10:
            return make<LibFilter<10, TDFII>> (sampleRate);
        default:
            break;
        }
    }
    else if (library == "vantorlib" && form == "dfi")
    {
        if (order == 2)
            return make<LibFilter<2, DFI>> (sampleRate);
    }
    else if (library == "vantor" && form == "tdfii")
    {
        using Method = Vantor::ZTransformMethod;
        // Orders 2 and 4 use different class templates here; the adapter hides the difference.
        if (order == 2)
            return make<Vantor::ParametricIIRFilter<double, 2, 2, Vantor::TDFII, Method::bilinear>> (sampleRate);
        if (order == 4)
            return make<Vantor::IIRFilter<double, 4, Vantor::TDFII, Method::bilinear>> (sampleRate);
    }
    else if (library != "vantorlib" && library != "vantor")
    {
        throw ProbeError ("unknown library '" + library + "' (vantorlib or vantor)");
    }

    throw ProbeError ("no " + form + " filter of order " + std::to_string (order) + " in " + library);
}

} // namespace probe
