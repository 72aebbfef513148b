#pragma once

// Total harmonic distortion of a rendered sine, by correlation with each harmonic below Nyquist over a window of
// whole periods.

#include <cmath>
#include <cstddef>
#include <vector>

namespace tessivar::test
{

/** n samples of amplitude sin (2 pi f t) at the rate. */
inline std::vector<double> sineSamples (double amplitude, double frequency, double rate, std::size_t n)
{
    std::vector<double> x (n);
    for (std::size_t i = 0; i < n; ++i)
        x[i] = amplitude * std::sin (2.0 * 3.14159265358979323846 * frequency * static_cast<double> (i) / rate);
    return x;
}

/** sqrt (harmonic power / fundamental power) of y[first .. first + window), which should hold whole periods of the
    fundamental frequency. */
inline double totalHarmonicDistortion (const std::vector<double>& y, std::size_t first, std::size_t window,
                                       double frequency, double rate)
{
    const double periods = static_cast<double> (window) * frequency / rate;
    double fundamental = 0.0, harmonics = 0.0;
    for (int h = 1; h * frequency < rate / 2.0; ++h)
    {
        double re = 0.0, im = 0.0;
        for (std::size_t n = 0; n < window; ++n)
        {
            const double phase =
                2.0 * 3.14159265358979323846 * h * periods * static_cast<double> (n) / static_cast<double> (window);
            re += y[first + n] * std::cos (phase);
            im += y[first + n] * std::sin (phase);
        }
        (h == 1 ? fundamental : harmonics) += re * re + im * im;
    }
    return std::sqrt (harmonics / fundamental);
}

} // namespace tessivar::test
