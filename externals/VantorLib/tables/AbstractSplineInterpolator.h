#pragma once

#include "VantorLib/tables/Interpolator.h"

#include <cstddef>

namespace VantorLib
{

/** A piecewise polynomial of the given order: Order + 1 coefficients for each of the n cells (cell i at
    [(Order + 1) i, (Order + 1) i + Order]); the last cell stays zero. The coefficient block is zeroed at
    construction (none when n <= 0) and freed with the object. */
template <typename T, int Order>
class AbstractSplineInterpolator : public Interpolator<T>
{
public:
    ~AbstractSplineInterpolator() override { StandardAllocator::release (coefficients); }

    const T* getCoefficients() const noexcept { return coefficients; }

protected:
    AbstractSplineInterpolator (typename Interpolator<T>::Samples& xToOwn, typename Interpolator<T>::Samples& yToOwn,
                                std::int32_t n) noexcept
        : Interpolator<T> (xToOwn, yToOwn, n),
          coefficients (n > 0 ? static_cast<T*> (StandardAllocator::allocateZeroed (
                                    static_cast<std::size_t> (n) * (Order + 1), sizeof (T)))
                              : nullptr)
    {
    }

    T* coefficients;
};

} // namespace VantorLib
