#include "VantorLib/models/AmpegSVT/AmpegSVTMidControlChannel1.h"

#include "VantorLib/models/StageFilterKnobLaw.h"
#include "VantorLib/models/common/PositionReading.h"

namespace VantorLib
{
namespace
{
// The fixed part of the network: A_k (denominator) and B_k (numerator), k = 0 .. 2.
constexpr double svtMidFixedDenominator[3] = { 4.5616176090655e31, 1.54178101116497e31, 3.04319918037446e29 };
constexpr double svtMidFixedNumerator[3] = { 4.50422555554906e31, 1.52573841196496e31, 2.94383516029436e29 };

// The terms in C, k = 1 .. 3 (index k - 1): the factors of 1, t and t^2.
constexpr double svtMidBranchDenominator[3][3] = {
    { 1.00355591961059e37, 2.28080880453275e36, 0.0 },
    { 3.89278930782558e35, 8.84724802472869e34, -7.75474993541135e34 },
    { 1.53692407466275e33, 1.05403742646525e34, -1.19470621299887e34 },
};
constexpr double svtMidBranchNumerator[3][3] = {
    { 9.90929667263049e36, 2.25211277777453e36, 0.0 },
    { 3.91762959679266e35, 8.90370322436041e34, -7.65718344443339e34 },
    { 1.63408527575338e32, 1.30729867026215e34, -1.14874301596511e34 },
};

/** The series branch of one MidRange position: L (henries), C (farads). */
struct SvtMidBranch
{
    double L, C;
};

constexpr SvtMidBranch svtMidBranches[3] = { { 0.8, 1e-6 }, { 0.3, 150e-9 }, { 0.1, 33e-9 } };
} // namespace

AmpegSVTMidControlChannel1::AmpegSVTMidControlChannel1 (float sampleRate) : ParametricIIRFilter (sampleRate)
{
    onParameterValueChange();
}

AmpegSVTMidControlChannel1::~AmpegSVTMidControlChannel1() = default;

AmpegSVTMidControlChannel1::Components AmpegSVTMidControlChannel1::getComponents() const noexcept
{
    Components c;
    c.t = StageFilterKnobLaw::linear (parameters[mids]);
    // A reading that is not a position 0 .. 2 (a NaN, an infinity, a product beyond the int range) removes the
    // branch.
    const std::optional<int> p = readPosition (parameters[midRange], 3);
    c.position = p.has_value() && *p >= 0 && *p <= 2 ? *p : -1;
    c.inductance = c.position >= 0 ? svtMidBranches[c.position].L : 0.0;
    c.capacitance = c.position >= 0 ? svtMidBranches[c.position].C : 0.0;
    return c;
}

void AmpegSVTMidControlChannel1::onParameterValueChange()
{
    const Components c = getComponents();
    const double t = c.t, tt = t * t;
    const double LC = c.inductance * c.capacitance;
    const double C = c.capacitance;

    for (int k = 0; k <= 4; ++k)
    {
        double a = k <= 2 ? svtMidFixedDenominator[k] : 0.0;
        double b = k <= 2 ? svtMidFixedNumerator[k] : 0.0;
        if (k >= 2)
        {
            a += LC * svtMidFixedDenominator[k - 2];
            b += LC * svtMidFixedNumerator[k - 2];
        }
        if (k >= 1 && k <= 3)
        {
            const double* u = svtMidBranchDenominator[k - 1];
            const double* v = svtMidBranchNumerator[k - 1];
            a += C * (u[0] + u[1] * t + u[2] * tt);
            b += C * (v[0] + v[1] * t + v[2] * tt);
        }
        analogDenominator[k] = a;
        analogNumerator[k] = b;
    }

    updateCoefficients();
}

} // namespace VantorLib
