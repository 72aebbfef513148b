#include "vantor_dsp/pitch/PitchDetector.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Vantor
{

namespace
{
// The smallest normal float: an energy below it counts as none.
constexpr double detectorSmallestEnergy = 1.1754943508222875e-38;

constexpr int minimumWindowSize = 4;
// The transform is twice the window, and FFTPlans serves up to 65536 points.
constexpr int maximumWindowSize = 32768;

std::int64_t workSize (int n, bool usable)
{
    return usable ? 2 * static_cast<std::int64_t> (n) + 2 : 0;
}
std::int64_t energiesSize (int n, bool usable)
{
    return usable ? n / 2 + 2 : 0;
}

// The height of the parabola through (−1, before), (0, centre), (1, after) at its vertex.
double parabolaPeak (double before, double centre, double after) noexcept
{
    const double slope = (after - before) / 4.0;
    return centre - slope * slope / ((before + after) / 2.0 - centre);
}
} // namespace

template <typename T>
bool PitchDetector<T>::isSupportedWindowSize (int windowSize) noexcept
{
    return windowSize >= minimumWindowSize && windowSize <= maximumWindowSize && (windowSize & (windowSize - 1)) == 0;
}

template <typename T>
PitchDetector<T>::PitchDetector (int windowSize, float rate)
    : sampleRate (rate), size (windowSize), usable (isSupportedWindowSize (windowSize)),
      work (workSize (windowSize, usable)), head (energiesSize (windowSize, usable)),
      tail (energiesSize (windowSize, usable))
{
    if (usable)
        fft.initialize (2ul * static_cast<unsigned long> (windowSize));
    usable = usable && fft.getSize() == 2ul * static_cast<unsigned long> (windowSize) && work.getData() != nullptr &&
             head.getData() != nullptr && tail.getData() != nullptr;
}

template <typename T>
PitchDetector<T>::~PitchDetector() = default;

template <typename T>
void PitchDetector<T>::detect (const T* samples, Algorithm algorithm, PitchInfo& info) noexcept
{
    if (!usable || samples == nullptr)
    {
        info.frequency = 0.0;
        info.clarity = 0.0;
        return;
    }

    computeAutocorrelation (samples);
    computeEnergies (samples);

    if (algorithm == cumulativeDifference)
        return searchCumulativeDifference (info);

    const int startLag = findStartLag();
    const int lag = searchPeaks (algorithm, startLag);
    // Without a candidate the start lag is no period, and there is no valley of D to walk to.
    refine (lag != startLag ? walkToDifferenceMinimum (lag) : lag, info);
}

// The window followed by N zeros, so that the circular autocorrelation of the transform is the
// linear one for every lag below N: r(τ) = sum of x[j]·x[j + τ] for j = 0 .. N − 1 − τ.
template <typename T>
void PitchDetector<T>::computeAutocorrelation (const T* samples) noexcept
{
    double* r = work.getData();
    for (int j = 0; j < size; ++j)
        r[j] = static_cast<double> (samples[j]);
    std::memset (r + size, 0, static_cast<std::size_t> (size + 2) * sizeof (double));

    fft.fft (r);
    for (int k = 0; k <= size; ++k)
    {
        const double re = r[2 * k];
        const double im = r[2 * k + 1];
        r[2 * k] = re * re + im * im;
        r[2 * k + 1] = 0.0;
    }
    fft.ifft (r);
}

// Running sums: the energy of the whole window, less one sample at the start (tail) or at the end
// (head) per lag. Two lags beyond N/2 are kept for the refinement around the last lag.
template <typename T>
void PitchDetector<T>::computeEnergies (const T* samples) noexcept
{
    double energy = 0.0;
    for (int j = 0; j < size; ++j)
    {
        const double x = static_cast<double> (samples[j]);
        energy += x * x;
    }

    double* h = head.getData();
    double* t = tail.getData();
    h[0] = energy;
    t[0] = energy;
    const int last = size / 2 + 1;
    for (int lag = 1; lag <= last; ++lag)
    {
        const double first = static_cast<double> (samples[lag - 1]);
        const double end = static_cast<double> (samples[size - lag]);
        t[lag] = t[lag - 1] - first * first;
        h[lag] = h[lag - 1] - end * end;
    }
}

// Peaks before the autocorrelation first turns negative belong to the zero-lag lobe.
template <typename T>
int PitchDetector<T>::findStartLag() const noexcept
{
    const double* r = work.getData();
    const int half = size / 2;
    for (int lag = 1; lag <= half; ++lag)
        if (r[lag] < 0.0)
            return lag;
    return half;
}

template <typename T>
int PitchDetector<T>::searchPeaks (Algorithm algorithm, int startLag) const noexcept
{
    const double* r = work.getData();
    const double* h = head.getData();
    const double* t = tail.getData();
    const int half = size / 2;

    const auto isPeak = [r] (int lag) { return r[lag] > 0.0 && r[lag] > r[lag - 1] && r[lag] >= r[lag + 1]; };

    // Scores are fractions compared by their cross products; ties keep the earlier lag.
    double bestNumerator = 0.0;
    double bestDenominator = 1.0;
    int bestLag = startLag;
    const auto offer = [&] (double numerator, double denominator, int lag)
    {
        if (numerator * bestDenominator > bestNumerator * denominator)
        {
            bestNumerator = numerator;
            bestDenominator = denominator;
            bestLag = lag;
            return true;
        }
        return false;
    };

    const bool stopAtStrongPeak = algorithm != correlation && algorithm != squaredCorrelation;
    bool stopped = false;
    for (int lag = startLag; lag < half;)
    {
        if (!isPeak (lag))
        {
            ++lag;
            continue;
        }

        const double rho = parabolaPeak (r[lag - 1], r[lag], r[lag + 1]);
        const bool won =
            algorithm == correlation ? offer (rho, h[lag] + t[lag], lag) : offer (rho * rho, h[lag] * t[lag], lag);
        // A normalised correlation above 0.5 is taken as the period, unless a later peak beats it
        // by more than the falling weight below.
        if (won && stopAtStrongPeak && rho * rho > 0.25 * h[lag] * t[lag])
        {
            stopped = true;
            break;
        }
        lag += 2;
    }

    if (!stopped)
        return bestLag;

    // Up to five periods further on, a peak wins only while it stays ahead of the first one with a
    // weight that drops by a tenth of a period's reciprocal at every peak.
    const int first = bestLag;
    const double step = 0.1 / static_cast<double> (first);
    const int end = std::min (first + 2 + static_cast<int> (std::floor (0.5 / step)), half);
    double weight = 1.0;
    for (int lag = first + 2; lag < end;)
    {
        if (!isPeak (lag))
        {
            ++lag;
            continue;
        }

        const double rho = parabolaPeak (r[lag - 1], r[lag], r[lag + 1]);
        weight -= step;
        const double weighted = weight * rho;
        offer (weighted * weighted, h[lag] * t[lag], lag);
        lag += 2;
    }
    return bestLag;
}

// The peak of r(τ) lies short of the period: the window's (N − τ) taper pulls it by about
// P² / (4π² (N − P)) lags for a period P, more than the parabola can correct below about 220 Hz.
// From the chosen peak, step to the neighbour while D(t) = head + tail − 2 r(t) is smaller, at most
// max(2, τ/4) steps and within 1 .. N/2 (the energies reach N/2 + 1 for the refinement).
template <typename T>
int PitchDetector<T>::walkToDifferenceMinimum (int lag) const noexcept
{
    const double* r = work.getData();
    const double* h = head.getData();
    const double* t = tail.getData();
    const auto difference = [&] (int at) { return h[at] + t[at] - 2.0 * r[at]; };
    const int half = size / 2;

    double current = difference (lag);
    for (int steps = std::max (2, lag / 4); steps > 0; --steps)
    {
        const double below = lag > 1 ? difference (lag - 1) : current;
        const double above = lag < half ? difference (lag + 1) : current;
        if (below < current && below <= above)
        {
            --lag;
            current = below;
        }
        else if (above < current)
        {
            ++lag;
            current = above;
        }
        else
        {
            break;
        }
    }
    return lag;
}

// The minimum of the parabola through the squared differences D(t) = head + tail − 2 r(t) at the
// lag and its neighbours gives the fractional period and how deep the match is.
template <typename T>
void PitchDetector<T>::refine (int lag, PitchInfo& info) const noexcept
{
    const double* r = work.getData();
    const double* h = head.getData();
    const double* t = tail.getData();
    const auto difference = [&] (int at) { return h[at] + t[at] - 2.0 * r[at]; };

    const double before = difference (lag - 1);
    const double centre = difference (lag);
    const double after = difference (lag + 1);
    const double o = (after - before) / 4.0;
    const double q = (before + after) / 2.0 - centre;

    double offset = 0.0;
    double minimum = centre;
    if (std::abs (q) > std::abs (o))
    {
        offset = -o / q;
        minimum = centre - o * o / q;
    }

    const double energy = h[lag] + t[lag];
    const double clarity = energy >= detectorSmallestEnergy ? 1.0 - minimum / energy : 0.0;
    info.frequency = 1.0 / (static_cast<double> (lag) + offset);
    info.clarity = std::clamp (clarity, 0.0, 1.0);
}

// The difference function d(τ) = (head + tail − 2 r(τ)) · a cubic weight in τ/(N/2), written over
// r(τ), and its cumulative-mean normalisation c(τ) = d(τ) · τ / sum of d(1 .. τ), written over
// head[τ]; the first dip of c below 0.1 ends the search soon after.
template <typename T>
void PitchDetector<T>::searchCumulativeDifference (PitchInfo& info) noexcept
{
    double* d = work.getData();
    double* c = head.getData();
    const double* t = tail.getData();
    const int half = size / 2;

    const double increment = 1.0 / static_cast<double> (half);
    const double cubic = static_cast<double> (0.4624f);
    const double quadratic = static_cast<double> (0.0152f);
    const double linear = static_cast<double> (0.5528f);
    double s = 0.0;
    double sum = 0.0;
    for (int lag = 1; lag < half; ++lag)
    {
        s += increment;
        const double weight = ((cubic * s - quadratic) * s + linear) * s + 1.0;
        const double value = (c[lag] + t[lag] - 2.0 * d[lag]) * weight;
        d[lag] = value;
        sum += value;
        c[lag] = value * static_cast<double> (lag) / sum;
    }
    c[0] = 1.0;

    const double threshold = static_cast<double> (0.1f);
    double best = 1.0;
    int bestLag = 1;
    int limit = half - 1;
    for (int lag = 1; lag < limit;)
    {
        if (!(c[lag - 1] > c[lag] && c[lag] <= c[lag + 1]))
        {
            ++lag;
            continue;
        }

        const double value = parabolaPeak (c[lag - 1], c[lag], c[lag + 1]);
        if (value < best)
        {
            best = value;
            bestLag = lag;
            if (value < threshold)
                limit = std::min (limit, lag + 1 + lag / 5);
        }
        lag += 2;
    }

    const double o = (d[bestLag + 1] - d[bestLag - 1]) / 4.0;
    const double q = (d[bestLag - 1] + d[bestLag + 1]) / 2.0 - d[bestLag];
    const double offset = std::abs (q) > std::abs (o) ? -o / q : 0.0;
    info.frequency = 1.0 / (static_cast<double> (bestLag) + offset);
    info.clarity = std::clamp (1.0 - best, 0.0, 1.0);
}

template class PitchDetector<double>;

} // namespace Vantor
