// probe fuzz-tone: the fuzz pedal's tone and volume filter at one knob setting, or its analog coefficients over a
// grid of knob settings.

#include "Commands.h"
#include "Json.h"

#include "VantorLib/math/PolynomialRootFinder.h"
#include "VantorLib/models/WayHugeSwollenPickleMKII/WayHugeSwollenPickleMKIIToneVolumeFilter.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace probe
{

namespace
{
using ToneFilter = VantorLib::WayHugeSwollenPickleMKIIToneVolumeFilter;
// Degree of the filter's polynomials. Each coefficient array holds order + 1 = 7 values, with
// index k belonging to the k-th power.
constexpr int order = 6;

std::vector<double> copy (const double* values)
{
    return std::vector<double> (values, values + order + 1);
}

/** The roots of the analog denominator (rad/s) as (real, imaginary) pairs. The polynomial is solved in s / w0, with
    w0 the geometric mean of the root magnitudes, so that its coefficients do not span many decades. */
std::vector<std::vector<double>> poles (const double* denominator)
{
    // The product of the root magnitudes equals |a0 / a6|, so its sixth root is their geometric
    // mean. A ratio of 1e24, for instance, gives w0 = 1e4 rad/s.
    double w0 = std::pow (std::abs (denominator[0] / denominator[order]), 1.0 / order);
    // A zero a0 would give w0 = 0, whose negative powers are infinite. Falling back to 1 leaves
    // the roots unscaled.
    if (!std::isfinite (w0) || w0 <= 0.0)
        w0 = 1.0;
    double scaled[order + 1];
    // Putting s = w0 * x and dividing by a6 * w0^6 turns coefficient k into ak * w0^(k-6) / a6.
    // The leading coefficient becomes 1, and the constant term has magnitude 1 unless the fallback
    // was used.
    for (int k = 0; k <= order; ++k)
        scaled[k] = denominator[k] * std::pow (w0, k - order) / denominator[order];
    // Roots are stored as interleaved real and imaginary parts, hence two slots per root. Only the
    // number the finder returns is read, and each part is multiplied by w0 to get back to rad/s.
    double roots[2 * order] = {};
    const int count = VantorLib::PolynomialRootFinder::findroot (scaled, roots, order);
    std::vector<std::vector<double>> result;
    for (int i = 0; i < count; ++i)
        result.push_back ({ roots[2 * i] * w0, roots[2 * i + 1] * w0 });
    return result;
}
} // namespace

// Has two modes that share one filter object. With --grid it prints the analog coefficients for
// every knob combination and returns, without looking at --knobs; otherwise it needs --knobs and
// describes that single setting in full.
int runFuzzToneCommand (const std::vector<std::string>& arguments)
{
    const Options options (arguments, { "knobs", "rate", "grid" }, {});
    const double rate = options.number ("rate", 44100.0);
    if (!(rate > 0.0))
        throw ProbeError ("--rate must be positive");
    ToneFilter filter (static_cast<float> (rate));

    if (options.has ("grid"))
    {
        const int n = options.integer ("grid");
        // At least 2 values are needed because the knob step divides by n - 1. The upper limit
        // keeps the row count within int: 101^4 is 104060401.
        if (n < 2 || n > 101)
            throw ProbeError ("--grid takes 2 .. 101 values per knob");
        std::string rows = "[";
        int index[4] = {};
        for (int count = 0; count < n * n * n * n; ++count)
        {
            // Reads count as a four-digit number in base n, with the last knob changing fastest.
            // With n = 3, count 5 gives the indices 0, 0, 1, 2 and so the knob values 0, 0, 0.5,
            // 1.
            int rest = count;
            for (int knob = 3; knob >= 0; --knob, rest /= n)
                index[knob] = rest % n;
            std::vector<double> row;
            for (int knob = 0; knob < 4; ++knob)
            {
                const float value = static_cast<float> (static_cast<double> (index[knob]) / (n - 1));
                filter.setParameter (knob, value, true);
                row.push_back (value);
            }
            // Fetched only after all four knobs are set, so both arrays belong to this grid point.
            // The denominator goes first, to match the a0..a6 b0..b6 order in the "columns" text;
            // a row has 4 + 7 + 7 = 18 numbers.
            for (const double* array : { filter.getAnalogDenominator(), filter.getAnalogNumerator() })
                row.insert (row.end(), array, array + order + 1);
            rows += count == 0 ? "[" : ",\n[";
            for (size_t i = 0; i < row.size(); ++i)
                rows += (i == 0 ? "" : ", ") + JsonObject::number (row[i]);
            rows += "]";
        }
        // Written by hand: the grid runs to many thousands of rows.
        std::printf ("{\"rate\": %s, \"columns\": \"p0 p1 p2 p3 a0..a6 b0..b6\", \"grid\": %s]}\n",
                     JsonObject::number (rate).c_str(), rows.c_str());
        return 0;
    }

    const std::vector<double> knobs = options.numbers ("knobs");
    if (knobs.size() != 4)
        throw ProbeError ("--knobs takes four values: Voice, Filter, Scoop, Loudness");
    for (int knob = 0; knob < 4; ++knob)
        filter.setParameter (knob, static_cast<float> (knobs[static_cast<size_t> (knob)]), true);

    // Everything reported from here on is read from the filter after the knobs are set. That
    // includes the knob values and the rate, which therefore appear as the filter holds them.
    const ToneFilter::Resistances r = filter.getResistances();
    JsonObject resistances;
    resistances.add ("RV1", r.RV1)
        .add ("RV2", r.RV2)
        .add ("RF1", r.RF1)
        .add ("RF2", r.RF2)
        .add ("RS", r.RS)
        .add ("RL1", r.RL1)
        .add ("RL2", r.RL2)
        .add ("R0", r.R0);

    std::vector<double> knobValues;
    for (int knob = 0; knob < 4; ++knob)
        knobValues.push_back (filter.getParameter (knob));

    JsonObject result;
    result.add ("knobs", knobValues)
        .add ("rate", static_cast<double> (filter.getSampleRate()))
        .add ("resistances", resistances)
        .add ("analogNumerator", copy (filter.getAnalogNumerator()))
        .add ("analogDenominator", copy (filter.getAnalogDenominator()))
        .add ("digitalNumerator", copy (filter.getDigitalNumerator()))
        .add ("digitalDenominator", copy (filter.getDigitalDenominator()))
        .add ("poles", poles (filter.getAnalogDenominator()));
    std::printf ("%s\n", result.text().c_str());
    return 0;
}

} // namespace probe
