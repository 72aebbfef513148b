#pragma once

#include "vantor_dsp/iir/FilterInstances.h"

namespace Vantor
{

/** The impedance shape of a guitar speaker as a fixed fourth-order filter: a resonant pole pair
    at 72.0 Hz (Q 1.28) against a zero pair at 85.4 Hz (Q 0.62), real poles at 44.0 Hz and
    3840 Hz, real zeros at 28.0 Hz and 1828 Hz. Analog response: -1.45 dB at DC, a +6.7 dB peak
    near 70 Hz, about 0 dB from 300 Hz to 1 kHz, rising to +5.96 dB at infinity.

    The analog function is digitised by the bilinear transform (no prewarping) at construction and
    whenever the sample rate changes; the filter runs in transposed direct form II. */
template <typename T>
class SpeakerResonanceFilter : public IIRFilter<T, 4, TDFII, ZTransformMethod::bilinear>
{
public:
    /** Coefficients of s^0 .. s^4. */
    static constexpr double analogNumeratorCoefficients[5] = { -380933.882858662, -3345.4420106879443,
                                                               -8.127164004165037, -0.008201245504436263,
                                                               -6.546327052622022e-07 };
    static constexpr double analogDenominatorCoefficients[5] = { -450228.51684929966, -2426.259410312306,
                                                                 -5.113368535823665, -0.008161523760950525,
                                                                 -3.2965550730270195e-07 };

    explicit SpeakerResonanceFilter (float sampleRate) : IIRFilter<T, 4, TDFII, ZTransformMethod::bilinear> (sampleRate)
    {
        T denominator[5];
        T numerator[5];
        for (int i = 0; i < 5; ++i)
        {
            denominator[i] = static_cast<T> (analogDenominatorCoefficients[i]);
            numerator[i] = static_cast<T> (analogNumeratorCoefficients[i]);
        }
        this->setAnalogCoefficients (denominator, numerator);
    }

    ~SpeakerResonanceFilter() override = default;
};

} // namespace Vantor
