// The circuit library's filter factorizer on one analog transfer function: the roots it finds, their order, the
// pairing, the section polynomials and the cascade it builds.

#include "Commands.h"
#include "Json.h"
#include "JsonInput.h"

#include "VantorLib/filters/FilterFactorizerWrapper.h"
#include "VantorLib/filters/ParametricIIRFilter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace probe
{
namespace
{
template <int N>
using Filter = VantorLib::ParametricIIRFilter<double, N, 1, VantorLib::TDFII, VantorLib::ZTransformMethod::bilinear>;

/** A parametric filter whose analog coefficients are given. */
template <int N>
class GivenFilter : public Filter<N>
{
public:
    GivenFilter (float rate, const std::vector<double>& numerator, const std::vector<double>& denominator)
        : Filter<N> (rate)
    {
        double top[N + 1] = {}, bottom[N + 1] = {};
        std::copy (numerator.begin(), numerator.end(), top);
        std::copy (denominator.begin(), denominator.end(), bottom);
        this->setAnalogCoefficients (bottom, top);
    }
};

std::vector<std::vector<double>> rootRows (const VantorLib::ComplexNumber<double>* roots, int count)
{
    std::vector<std::vector<double>> rows;
    for (int k = 0; k < count; ++k)
        rows.push_back ({ roots[k].re, roots[k].im });
    return rows;
}

template <int N>
void factorize (float rate, const std::vector<double>& numerator, const std::vector<double>& denominator,
                JsonObject& result)
{
    using Wrapper = VantorLib::FilterFactorizerWrapper<double, Filter<N>, N>;
    using Grouping = VantorLib::PoleZeroGrouping<double, N>;

    VantorLib::AutoPointer<Filter<N>> filter (new GivenFilter<N> (rate, numerator, denominator));
    Wrapper wrapper (filter, Wrapper::RootsAssociationPolicy::FirstFreeAssociation,
                     Wrapper::RootsSortingPolicy::AscendingMagnitude, Wrapper::FilterMemoryResetPolicy::CopyMemory,
                     Wrapper::CrossfadePolicy::LinearCrossfade, 1000.0, false);

    // The wrapper's root and grouping steps again, on copies of the filter's coefficients, to show each of them.
    typename Grouping::Polynomial top, bottom;
    for (int k = 0; k <= N; ++k)
    {
        top[k] = wrapper.getFilter()->getAnalogNumerator()[k];
        bottom[k] = wrapper.getFilter()->getAnalogDenominator()[k];
    }
    VantorLib::ComplexNumber<double> zeros[N], poles[N];
    int nZ = 0, nP = 0;
    const bool delivered = Grouping::findZerosAndPoles (top, bottom, zeros, poles, nZ, nP);
    result.add ("numeratorDegree", nZ).add ("denominatorDegree", nP).add ("rootsUsable", delivered);
    result.add ("zerosFound", rootRows (zeros, nZ)).add ("polesFound", rootRows (poles, nP));
    Grouping::sortRoots (zeros, nZ, true);
    Grouping::sortRoots (poles, nP, true);
    result.add ("zeros", rootRows (zeros, nZ)).add ("poles", rootRows (poles, nP));

    const std::int32_t* table = wrapper.getRootAssociation();
    result.add ("association", std::vector<double> (table, table + N));
    result.add ("sectionCount", Grouping::countSections (table, zeros, poles, nZ, nP));

    typename Grouping::SectionPolynomial zeroPolynomials[N], polePolynomials[N];
    const int written =
        Grouping::buildSectionPolynomials (table, zeroPolynomials, polePolynomials, zeros, poles, nZ, nP);
    std::vector<std::vector<double>> zeroRows, poleRows;
    for (int s = 0; s < written; ++s)
    {
        zeroRows.push_back ({ zeroPolynomials[s][0], zeroPolynomials[s][1], zeroPolynomials[s][2] });
        poleRows.push_back ({ polePolynomials[s][0], polePolynomials[s][1], polePolynomials[s][2] });
    }
    result.add ("polynomialsWritten", written).add ("zeroPolynomials", zeroRows).add ("polePolynomials", poleRows);

    // The cascade installed.
    const int active = wrapper.getActiveCount();
    result.add ("activeCount", active);
    std::vector<std::vector<double>> analogNumerators, analogDenominators, digitalNumerators, digitalDenominators;
    for (int s = 0; s < active; ++s)
    {
        const auto* section = wrapper.getActiveSection (s);
        const int order = section->order;
        analogNumerators.emplace_back (section->analogNumerator, section->analogNumerator + order + 1);
        analogDenominators.emplace_back (section->analogDenominator, section->analogDenominator + order + 1);
        digitalNumerators.emplace_back (section->digitalNumerator, section->digitalNumerator + order + 1);
        digitalDenominators.emplace_back (section->digitalDenominator, section->digitalDenominator + order + 1);
    }
    result.add ("analogNumerators", analogNumerators).add ("analogDenominators", analogDenominators);
    result.add ("digitalNumerators", digitalNumerators).add ("digitalDenominators", digitalDenominators);
    if (active == 0)
        result.add ("gain", wrapper.getActiveSection (0)->digitalNumerator[0]);
    result.add ("crossfadeLength", wrapper.getCrossfadeLength());
}
} // namespace

int runFactorizeCommand (const std::vector<std::string>& arguments)
{
    const Vantor::Variant description = parseJsonObject (arguments, "transfer function");
    const double orderValue = numberValue (member (description, "N"), "\"N\"");
    if (!(orderValue >= 2 && orderValue <= 10) || orderValue != std::floor (orderValue))
        throw ProbeError ("\"N\" must be a whole number in 2 .. 10");
    const int order = static_cast<int> (orderValue);
    const auto rate = static_cast<float> (numberValue (member (description, "fs"), "\"fs\""));
    const auto numerator = numberList (description, "numerator");
    const auto denominator = numberList (description, "denominator");
    if (numerator.size() > static_cast<size_t> (order) + 1 || denominator.size() > static_cast<size_t> (order) + 1)
        throw ProbeError ("\"numerator\" and \"denominator\" hold at most N + 1 coefficients");

    JsonObject result;
    result.add ("N", order).add ("fs", static_cast<double> (rate));
    using Run = void (*) (float, const std::vector<double>&, const std::vector<double>&, JsonObject&);
    static const Run byOrder[] = { factorize<2>, factorize<3>, factorize<4>, factorize<5>, factorize<6>,
                                   factorize<7>, factorize<8>, factorize<9>, factorize<10> };
    byOrder[order - 2](rate, numerator, denominator, result);
    std::printf ("%s\n", result.text().c_str());
    return 0;
}

} // namespace probe
