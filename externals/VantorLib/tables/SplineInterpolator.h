#pragma once

#include "VantorLib/tables/AbstractSplineInterpolator.h"
#include "VantorLib/tables/ProgressionType.h"

namespace VantorLib
{

/** A spline over uniformly spaced abscissae: the cell of a query comes from the inverse step 1/(x[1] - x[0])
    without a search, and the polynomial of a cell is evaluated in the normalised coordinate
    t = (q - x[i]) / (x[1] - x[0]). */
template <typename T, int Order, ProgressionType::Value Progression>
class SplineInterpolator : public AbstractSplineInterpolator<T, Order>
{
    static_assert (Progression == ProgressionType::arithmetic, "only uniformly spaced abscissae are supported");

public:
    T getInverseStep() const noexcept { return inverseStep; }

    /** The cell polynomial at q, for x[0] < q < x[n - 1] (any q is safe). The cell index is
        trunc ((q - x[0]) / step), held within the cells that have coefficients (0 to n - 2): just below x[n - 1]
        the truncation can land on the last sample, whose cell is all zero, when the accumulated abscissae run a
        little beyond x[0] + (n - 1) step. A query that is not a number uses cell 0 and gives NaN. */
    T evaluate (T q) const noexcept
    {
        const T position = (q - this->x[0]) * inverseStep;
        const std::int32_t lastCell = this->count > 2 ? this->count - 2 : 0;
        std::int32_t cell = 0;
        if (position > T (0))
            cell = position < T (lastCell) ? static_cast<std::int32_t> (position) : lastCell;

        const T t = (q - this->x[cell]) * inverseStep;
        const T* c = this->coefficients + (Order + 1) * cell;
        T result = c[Order];
        for (int k = Order - 1; k >= 0; --k)
            result = result * t + c[k];
        return result;
    }

    /** A table lookup: below (q) at or below x[0], above (q) at or above x[n - 1], the spline between them; 0 when
        there are no samples (NaN for a NaN query, which otherwise reaches the spline and gives NaN). */
    template <typename Below, typename Above>
    T lookup (T q, Below below, Above above) const noexcept
    {
        if (this->count < 1)
            return q != q ? q : T (0);
        if (q <= this->x[0])
            return below (q);
        if (q >= this->x[this->count - 1])
            return above (q);
        return evaluate (q);
    }

protected:
    SplineInterpolator (typename Interpolator<T>::Samples& xToOwn, typename Interpolator<T>::Samples& yToOwn,
                        std::int32_t n) noexcept
        : AbstractSplineInterpolator<T, Order> (xToOwn, yToOwn, n),
          inverseStep (n > 1 ? T (1) / (this->x[1] - this->x[0]) : T (0))
    {
    }

    T inverseStep;
    std::int32_t coefficientsPerCell = Order + 1;
    std::int32_t firstIndexOffset = 0;
    std::int32_t lastIndexOffset = 0;
};

} // namespace VantorLib
