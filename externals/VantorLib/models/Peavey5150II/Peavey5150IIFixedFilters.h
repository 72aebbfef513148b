#pragma once

#include "VantorLib/filters/IIRFilter.h"

namespace VantorLib
{

/** The base of the 5150 II model's six fixed coupling filters: an IIR filter of order N whose analog coefficients
    come from a table of cells constant + perZs * Zs, Zs being the output impedance (ohms) of the stage that drives
    the filter. The coefficients are computed once, at construction, and transformed at the filter's rate; a rate
    change re-transforms them. A Zs that is not finite gives non-finite cells, which the transform refuses (the
    digital coefficients then stay zero). */
template <int N>
class Peavey5150IIFixedFilter : public IIRFilter<double, N, TDFII, ZTransformMethod::bilinear>
{
public:
    /** One table entry: the coefficient is constant + perZs * Zs, or the constant alone when perZs is 0. */
    struct Cell
    {
        double constant;
        double perZs;
    };

    ~Peavey5150IIFixedFilter() override = default;

protected:
    explicit Peavey5150IIFixedFilter (float sampleRate)
        : IIRFilter<double, N, TDFII, ZTransformMethod::bilinear> (sampleRate)
    {
    }

    /** Fills the analog denominator and numerator from the tables (row k: coefficient of s^k) and runs the
        coefficient update. */
    void setTables (const Cell (&denominator)[N + 1], const Cell (&numerator)[N + 1], double zs)
    {
        for (int k = 0; k <= N; ++k)
        {
            this->analogDenominator[k] = evaluate (denominator[k], zs);
            this->analogNumerator[k] = evaluate (numerator[k], zs);
        }
        this->updateCoefficients();
    }

private:
    static double evaluate (const Cell& cell, double zs) noexcept
    {
        return cell.perZs == 0.0 ? cell.constant : cell.constant + cell.perZs * zs;
    }
};

/** A fixed filter driven by a stage of output impedance Zs (ohms), which it keeps. */
template <int N>
class Peavey5150IIDrivenFilter : public Peavey5150IIFixedFilter<N>
{
public:
    ~Peavey5150IIDrivenFilter() override = default;

    double getSourceImpedance() const noexcept { return zs; }

protected:
    Peavey5150IIDrivenFilter (float sampleRate, double sourceImpedance)
        : Peavey5150IIFixedFilter<N> (sampleRate), zs (sourceImpedance)
    {
    }

    const double zs; // ohms
};

/** The input filter (order 4): constant coefficients, the same for every driving stage; no s^0 and no s^4 term in
    its numerator. */
class Peavey5150IIInputFilter final : public Peavey5150IIFixedFilter<4>
{
public:
    explicit Peavey5150IIInputFilter (float sampleRate);
    ~Peavey5150IIInputFilter() override;
};

/** The coupling network between triode stages 2 and 3 (order 3). */
class Peavey5150IIInterstage23Lead final : public Peavey5150IIDrivenFilter<3>
{
public:
    Peavey5150IIInterstage23Lead (float sampleRate, double sourceImpedance);
    ~Peavey5150IIInterstage23Lead() override;
};

/** The coupling network between triode stages 3 and 4 (order 4). */
class Peavey5150IIInterstage34Lead final : public Peavey5150IIDrivenFilter<4>
{
public:
    Peavey5150IIInterstage34Lead (float sampleRate, double sourceImpedance);
    ~Peavey5150IIInterstage34Lead() override;
};

/** The coupling network between triode stages 4 and 5 (order 2). */
class Peavey5150IIInterstage45Lead final : public Peavey5150IIDrivenFilter<2>
{
public:
    Peavey5150IIInterstage45Lead (float sampleRate, double sourceImpedance);
    ~Peavey5150IIInterstage45Lead() override;
};

/** The coupling network between triode stages 5 and 6 (order 2). */
class Peavey5150IIInterstage56Lead final : public Peavey5150IIDrivenFilter<2>
{
public:
    Peavey5150IIInterstage56Lead (float sampleRate, double sourceImpedance);
    ~Peavey5150IIInterstage56Lead() override;
};

/** The effects loop (order 5), driven by the cathodyne's cathode; its numerator starts at s^3. */
class Peavey5150IIFXLoop final : public Peavey5150IIDrivenFilter<5>
{
public:
    Peavey5150IIFXLoop (float sampleRate, double sourceImpedance);
    ~Peavey5150IIFXLoop() override;
};

} // namespace VantorLib
