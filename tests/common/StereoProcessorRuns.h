#pragma once

// What the tests of the double-precision stereo effects (the ping-pong delay, the plate reverb) share: the three
// routings, running an effect over signals in blocks, test signals, the check of a parameter table and the golden
// regression of selected samples and energies.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <numbers>
#include <vector>

namespace tessivar::test
{

/** Stereo signal buffers. */
struct Stereo
{
    std::vector<double> left, right;
    Stereo() = default;
    explicit Stereo (size_t n) : left (n, 0.0), right (n, 0.0) {}
};

enum class Route
{
    mono,
    monoToStereo,
    stereo
};

/** Runs the effect over the inputs in blocks of the given size (separate output buffers); in mono only the left side
    is used. */
template <typename Processor>
Stereo run (Processor& processor, Route route, const std::vector<double>& left, const std::vector<double>& right,
            int block = 512)
{
    Stereo out (left.size());
    std::vector<double> inL = left, inR = right;
    for (size_t position = 0; position < left.size(); position += static_cast<size_t> (block))
    {
        const int n = static_cast<int> (std::min (static_cast<size_t> (block), left.size() - position));
        double* l = inL.data() + position;
        double* r = inR.data() + position;
        double* oL = out.left.data() + position;
        double* oR = out.right.data() + position;
        switch (route)
        {
        case Route::mono:
            processor.processMono (l, oL, n);
            break;
        case Route::monoToStereo:
            processor.processMonoToStereo (l, oL, oR, n);
            break;
        case Route::stereo:
            processor.processStereo (l, r, oL, oR, n);
            break;
        }
    }
    return out;
}

/** n zeros but one value at a position. */
inline std::vector<double> impulse (size_t n, size_t at = 0, double value = 1.0)
{
    std::vector<double> x (n, 0.0);
    x[at] = value;
    return x;
}

/** Every row of a parameter table (name, minimum, maximum, defaultValue, curve, factor) against the component's
    registered parameters, in order. */
template <typename Component, typename Row, size_t count>
void expectParameterTable (const Component& component, const Row (&rows)[count])
{
    for (int i = 0; i < static_cast<int> (count); ++i)
    {
        SCOPED_TRACE (i);
        const auto& row = rows[i];
        const auto& range = component.getParameterRange (i);
        EXPECT_EQ (component.getParameterName (i).toStdString(), row.name);
        EXPECT_EQ (range.minimum, row.minimum);
        EXPECT_EQ (range.maximum, row.maximum);
        EXPECT_EQ (range.scaleType, row.curve);
        EXPECT_EQ (range.curveFactor, row.factor);
        EXPECT_EQ (range.breakValue, 0.0f);
        EXPECT_EQ (component.getParameterDefaultValue (i), row.defaultValue);
    }
}

/** Decaying tone bursts at 44100 Hz: the left a pair of tones at 0.5 and 0.2, the right one tone at 0.6 (phase 0.4),
    both under the envelope exp (-decay (t mod period)). */
inline Stereo toneBursts (size_t n, double decay, double period, double lowLeft, double highLeft, double toneRight)
{
    Stereo x (n);
    for (size_t i = 0; i < n; ++i)
    {
        const double t = double (i) / 44100.0;
        const double envelope = std::exp (-decay * std::fmod (t, period));
        x.left[i] = envelope * (0.5 * std::sin (2 * std::numbers::pi * lowLeft * t) +
                                0.2 * std::sin (2 * std::numbers::pi * highLeft * t));
        x.right[i] = envelope * 0.6 * std::sin (2 * std::numbers::pi * toneRight * t + 0.4);
    }
    return x;
}

/** A golden regression row: the outputs at the indices within 1e-12 and the energy of the outputs (the left alone in
    mono) within 1e-10 of it. With TESSIVAR_PRINT_GOLDEN=1 the row computed is printed first, with the settings that
    lead it, in the form of the table, for a deliberate update; the table itself is never rewritten. */
template <size_t count>
void expectGolden (const Stereo& out, Route route, const size_t (&indices)[count],
                   std::initializer_list<float> settings, const double (&left)[count], const double (&right)[count],
                   double energy)
{
    double computed = 0.0;
    for (size_t i = 0; i < out.left.size(); ++i)
        computed += out.left[i] * out.left[i] + (route == Route::mono ? 0.0 : out.right[i] * out.right[i]);

    if (std::getenv ("TESSIVAR_PRINT_GOLDEN") != nullptr)
    {
        static const char* routes[] = { "Route::mono", "Route::monoToStereo", "Route::stereo" };
        std::printf ("        { %s", routes[int (route)]);
        for (float setting : settings)
            std::printf (", %.9g", setting);
        std::printf (", { ");
        for (size_t i = 0; i < count; ++i)
            std::printf ("%s%.17g", i == 0 ? "" : ", ", out.left[indices[i]]);
        std::printf (" }, { ");
        for (size_t i = 0; i < count; ++i)
            std::printf ("%s%.17g", i == 0 ? "" : ", ", route == Route::mono ? 0.0 : out.right[indices[i]]);
        std::printf (" }, %.17g },\n", computed);
    }
    for (size_t i = 0; i < count; ++i)
    {
        EXPECT_NEAR (out.left[indices[i]], left[i], 1e-12) << "left " << indices[i];
        if (route != Route::mono)
        {
            EXPECT_NEAR (out.right[indices[i]], right[i], 1e-12) << "right " << indices[i];
        }
    }
    EXPECT_NEAR (computed, energy, 1e-10 * energy);
}

} // namespace tessivar::test
