/*
 * Sets up, clears and frees the storage that the up- and downsampler run on. Coefficients lie
 * interleaved by section, so section i of both paths loads as one vector, and the two channels
 * have separate section memories in the same layout. The coefficients are written once, in the
 * constructor; clearing the memories leaves them alone.
 */
#include "vantor_dsp/oversampling/PolyphaseIIR2XResampler.h"

#include "vantor_dsp/oversampling/AlignedDoubles.h"

#include <algorithm>
#include <cstring>

namespace Vantor
{

template <typename T, int InstructionSet>
PolyphaseIIR2XResampler<T, InstructionSet>::PolyphaseIIR2XResampler (const T* pathA, const T* pathB, int n)
    : BasePolyphaseIIR2XResampler<T> (pathA, pathB, n), numCoefficients (std::max (n, 0))
{
    // Without sections pathA and pathB are not read here, and the array pointers stay null.
    if (numCoefficients == 0)
        return;

    const auto size = static_cast<std::size_t> (2 * numCoefficients);
    coefficientPairs = AlignedDoubles::allocate (size);
    for (int channel = 0; channel < 2; ++channel)
    {
        xMemory[channel] = AlignedDoubles::allocate (size);
        yMemory[channel] = AlignedDoubles::allocate (size);
    }
    for (int i = 0; i < numCoefficients; ++i)
    {
        coefficientPairs[2 * i] = pathA[i];
        coefficientPairs[2 * i + 1] = pathB[i];
    }
    // Called from a constructor, this reaches this class's version and not an override in a
    // derived class.
    resetMemory();
}

template <typename T, int InstructionSet>
PolyphaseIIR2XResampler<T, InstructionSet>::~PolyphaseIIR2XResampler()
{
    AlignedDoubles::release (coefficientPairs);
    for (int channel = 0; channel < 2; ++channel)
    {
        AlignedDoubles::release (xMemory[channel]);
        AlignedDoubles::release (yMemory[channel]);
    }
}

template <typename T, int InstructionSet>
void PolyphaseIIR2XResampler<T, InstructionSet>::resetMemory()
{
    const auto bytes = static_cast<std::size_t> (2 * numCoefficients) * sizeof (T);
    for (int channel = 0; channel < 2; ++channel)
    {
        if (bytes > 0)
        {
            std::memset (xMemory[channel], 0, bytes);
            std::memset (yMemory[channel], 0, bytes);
        }
        // Cleared even without sections, since the pass-through downsampler keeps its only state
        // here.
        lastOddSample[channel] = T (0);
    }
}

template <typename T, int InstructionSet>
void PolyphaseIIR2XResampler<T, InstructionSet>::resetCoeffs()
{
    // With c = 0 a section reduces to y = x_prev, a delay by one pair; nothing here restores the
    // coefficients afterwards.
    if (numCoefficients > 0)
        std::memset (coefficientPairs, 0, static_cast<std::size_t> (2 * numCoefficients) * sizeof (T));
}

template class PolyphaseIIR2XResampler<double, polyphaseSSE2>;

} // namespace Vantor
