#pragma once

// The circuit library (VantorLib) and the DSP module (Vantor) each carry a copy of the filter templates and the
// scale curves. The typed tests of this folder run one body over both copies; a traits struct per library names its
// types and the operations the two spell differently. Features only one copy has are tested by plain tests next to
// the typed ones.

#include "VantorLib/core/Curves.h"
#include "VantorLib/filters/FilterInstances.h"
#include "VantorLib/filters/VicanekFilter.h"
#include "vantor_core/math/Curves.h"
#include "vantor_dsp/filters/VicanekFilter.h"
#include "vantor_dsp/iir/FilterInstances.h"

#include <gtest/gtest.h>

#include <string>

namespace tessivar::test
{

/** The circuit library: orders 2 to 16, transform capacities 2 to 6 and 16, Vicanek kinds 0 to 8. */
struct VantorLibTwin
{
    static std::string name() { return "VantorLib"; }

    using ZTransform = VantorLib::ZTransform<VantorLib::ZTransformMethod::bilinear>;

    template <typename T>
    using BaseIIRFilter = VantorLib::BaseIIRFilter<T>;

    template <int N, template <typename> class Form = VantorLib::TDFII>
    using IIRFilter = VantorLib::IIRFilter<double, N, Form, VantorLib::ZTransformMethod::bilinear>;

    template <int N, int P, template <typename> class Form = VantorLib::TDFII>
    using ParametricIIRFilter =
        VantorLib::ParametricIIRFilter<double, N, P, Form, VantorLib::ZTransformMethod::bilinear>;

    /** The highest order any transform of the library takes. */
    static constexpr int maxTransformOrder = 16;

    /** The highest filter order of the library's instance table. */
    static constexpr int largestInstanceOrder = 10;

    /** The bilinear transform of exactly the order given, writing order + 1 coefficients per array. */
    static bool transform (float fs, const double* A, const double* B, double* DA, double* DB, int order)
    {
        return ZTransform::transform<double> (fs, A, B, DA, DB, order);
    }

    using VicanekFilter = VantorLib::VicanekFilter<double>;
    using VicanekCoefficients = VantorLib::VicanekCoefficients;

    /** The last kind of the matched design; every kind above it is unknown to the library. */
    static constexpr int lastVicanekKind = 8;

    using ScaleType = VantorLib::ScaleType;
    using Curves = VantorLib::Math::Curves;
    static constexpr bool hasLinearize = false;
};

/** The DSP module: orders 2 and 4, transform capacities 2 and 4 of the order given, Vicanek kinds 0 to 6 in float
    and double. */
struct VantorTwin
{
    static std::string name() { return "Vantor"; }

    using ZTransform = Vantor::ZTransform<Vantor::ZTransformMethod::bilinear>;

    template <typename T>
    using BaseIIRFilter = Vantor::BaseIIRFilter<T>;

    template <int N, template <typename> class Form = Vantor::TDFII>
    using IIRFilter = Vantor::IIRFilter<double, N, Form, Vantor::ZTransformMethod::bilinear>;

    template <int N, int P, template <typename> class Form = Vantor::TDFII>
    using ParametricIIRFilter = Vantor::ParametricIIRFilter<double, N, P, Form, Vantor::ZTransformMethod::bilinear>;

    static constexpr int maxTransformOrder = 4;
    static constexpr int largestInstanceOrder = 4;

    /** The smallest capacity that holds the order; orders outside 0 .. 4 are refused by it. */
    static bool transform (float fs, const double* A, const double* B, double* DA, double* DB, int order)
    {
        return order <= 2 ? ZTransform::bilinearTransform<double, 2> (fs, A, B, DA, DB, order)
                          : ZTransform::bilinearTransform<double, 4> (fs, A, B, DA, DB, order);
    }

    using VicanekFilter = Vantor::VicanekFilter<double>;
    using VicanekCoefficients = Vantor::VicanekCoefficients;
    static constexpr int lastVicanekKind = 6;

    using ScaleType = Vantor::ScaleType;
    using Curves = Vantor::Math::Curves;
    static constexpr bool hasLinearize = true;
};

using TwinLibraries = ::testing::Types<VantorLibTwin, VantorTwin>;

/** Names typed tests after their type's name(): "VantorLib", "Vantor" or a filter case's name. */
struct TwinNames
{
    template <typename T>
    static std::string GetName (int)
    {
        return T::name();
    }
};

} // namespace tessivar::test
