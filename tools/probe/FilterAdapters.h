#pragma once

#include <memory>
#include <string>
#include <vector>

namespace probe
{

/** One IIR filter of either library behind a run-time interface, so that the commands can pick the order, form
    and namespace from their options. */
class AnyFilter
{
public:
    virtual ~AnyFilter() = default;

    virtual int order() const = 0;
    /** Copies order + 1 coefficients of each and performs the coefficient update; false when it was refused. */
    virtual bool setAnalogCoefficients (const double* denominator, const double* numerator) = 0;
    virtual std::vector<double> digitalDenominator() const = 0;
    virtual std::vector<double> digitalNumerator() const = 0;
    virtual void process (double* input, double* output, int numSamples) = 0;
    virtual void resetMemory() = 0;
    virtual void impulseResponse (double* output, int numSamples, float sampleRate) const = 0;
};

/** The filter of the instance table for the library ("vantorlib" or "vantor"), form ("tdfii" or "dfi") and order;
    throws ProbeError for a combination that the libraries do not provide. */
std::unique_ptr<AnyFilter> makeFilter (const std::string& library, const std::string& form, int order,
                                       float sampleRate);

} // namespace probe
