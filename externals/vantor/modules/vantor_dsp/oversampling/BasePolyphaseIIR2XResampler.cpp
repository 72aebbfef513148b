#include "vantor_dsp/oversampling/BasePolyphaseIIR2XResampler.h"

#include "vantor_dsp/analysis/IIRFilterAnalyzer.h"
#include "vantor_dsp/analysis/Polynomial.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace Vantor
{

template <typename T>
BasePolyphaseIIR2XResampler<T>::BasePolyphaseIIR2XResampler (const T* pathA, const T* pathB, int n)
{
    n = std::max (n, 0);
    const int order = 4 * n + 1;
    std::vector<T> a (static_cast<size_t> (order + 1)), b (static_cast<size_t> (order + 1));
    getExpandedFilterCoefficients (n, pathA, pathB, a.data(), b.data());

    // The phase delay at a frequency low enough to stand for the group delay of the pass band.
    constexpr T frequency = T (1e-4);
    const ComplexNumber<T> response =
        IIRFilterAnalyzer::getDiscreteTimeFrequencyResponse<T> (a.data(), b.data(), order, frequency, T (1));
    latency = static_cast<float> (std::atan2 (response.im, response.re) / (T (-2) * std::numbers::pi_v<T> * frequency));
}

template <typename T>
void BasePolyphaseIIR2XResampler<T>::getExpandedFilterCoefficients (int n, const T* pathA, const T* pathB,
                                                                    T* denominator, T* numerator) const
{
    n = std::max (n, 0);

    // x stands for z^-1: each all-pass section in z^-2 is (c + x^2) / (1 + c x^2).
    Polynomial<T> numeratorA (Polynomial<T>::unity());
    Polynomial<T> denominatorA (Polynomial<T>::unity());
    Polynomial<T> numeratorB{ T (0), T (1) };
    Polynomial<T> denominatorB (Polynomial<T>::unity());
    for (int i = 0; i < n; ++i)
    {
        numeratorA *= Polynomial<T>{ pathA[i], T (0), T (1) };
        denominatorA *= Polynomial<T>{ T (1), T (0), pathA[i] };
        numeratorB *= Polynomial<T>{ pathB[i], T (0), T (1) };
        denominatorB *= Polynomial<T>{ T (1), T (0), pathB[i] };
    }
    // Raises path B's denominator to the degree of its numerator, so both products reach 4n + 1.
    denominatorB *= Polynomial<T>{ T (1), T (0) };

    Polynomial<T> sumA (numeratorA);
    sumA *= denominatorB;
    Polynomial<T> sumB (numeratorB);
    sumB *= denominatorA;
    const Polynomial<T> sum = sumA + sumB;
    Polynomial<T> product (denominatorA);
    product *= denominatorB;

    const T scale = T (1) / product[0];
    const int order = 4 * n + 1;
    for (int i = 0; i <= order; ++i)
    {
        denominator[i] = i <= product.getDegree() ? product[i] * scale : T (0);
        numerator[i] = i <= sum.getDegree() ? sum[i] * scale : T (0);
    }
}

template class BasePolyphaseIIR2XResampler<double>;

} // namespace Vantor
