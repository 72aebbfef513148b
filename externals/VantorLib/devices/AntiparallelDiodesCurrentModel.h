#pragma once

namespace VantorLib
{

/** A pair of antiparallel diodes that can be evaluated as a symmetric or as an asymmetric pair: the current from
    terminal i to terminal o for the terminal voltages (Vi, Vo), with its derivatives by Vi and Vo. */
class AntiparallelDiodesCurrentModel
{
public:
    virtual ~AntiparallelDiodesCurrentModel() = default;

    /** The parameter record of the symmetric pair. */
    virtual const double* getParameters() const noexcept = 0;

    virtual void calculateSymmetricCurrentAndDerivatives (double vi, double vo, double& current, double& byVi,
                                                          double& byVo) const noexcept = 0;
    virtual void calculateAsymmetricCurrentAndDerivatives (double vi, double vo, double& current, double& byVi,
                                                           double& byVo) const noexcept = 0;
};

} // namespace VantorLib
