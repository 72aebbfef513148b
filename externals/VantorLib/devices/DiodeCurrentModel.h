#pragma once

namespace VantorLib
{

/** The current through a two-terminal diode network, from terminal i to terminal o, as a function of the two
    terminal voltages (Vi, Vo), with its partial derivatives. Models are stateless and shared by every stage that
    uses them. */
class DiodeCurrentModel
{
public:
    virtual ~DiodeCurrentModel() = default;

    /** The parameter record (a plain sequence of doubles in the model's order). */
    virtual const double* getParameters() const noexcept = 0;

    virtual double calculateCurrent (double vi, double vo) const noexcept = 0;
    virtual double calculateCurrent1stDerivativeByVi (double vi, double vo) const noexcept = 0;
    virtual double calculateCurrent1stDerivativeByVo (double vi, double vo) const noexcept = 0;
    virtual void calculateCurrentAndDerivatives (double vi, double vo, double& current, double& byVi,
                                                 double& byVo) const noexcept = 0;
};

} // namespace VantorLib
