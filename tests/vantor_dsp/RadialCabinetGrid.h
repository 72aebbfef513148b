#pragma once

// In-memory grids for the radial cabinet tests: no pack file involved.

#include "vantor_dsp/cabinet/ZaridiVA4VIrurazaVazavevar.h"

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace tessivar::test
{

/** A handler over responses it owns. */
struct RadialGrid
{
    Vantor::ZaridiVA4VIrurazaVazavevar::IRHandler handler;
    std::vector<std::vector<float>> responses; // one per slot
    std::vector<float> postKernel;
};

/** A grid of the given counts and length whose slot s holds what fill (s, samples) writes. */
inline std::unique_ptr<RadialGrid> makeGrid (int radii, int angles, int zs, int ws, int length,
                                             const std::function<void (int, std::vector<float>&)>& fill)
{
    auto grid = std::make_unique<RadialGrid>();
    auto& h = grid->handler;
    h.radiusCount = radii;
    h.angleCount = angles;
    h.zCount = zs;
    h.wCount = ws;
    h.irLength = length;
    h.irSampleRate = 44100.0f;
    h.allocateGrid();
    grid->responses.resize (static_cast<std::size_t> (h.getSlotCount()));
    for (int s = 0; s < h.getSlotCount(); ++s)
    {
        auto& response = grid->responses[static_cast<std::size_t> (s)];
        response.assign (static_cast<std::size_t> (length), 0.0f);
        fill (s, response);
        h.grid[static_cast<std::size_t> (s)] = response.data();
    }
    return grid;
}

/** Slot s holds a unit impulse at sample 2 + 3 s, so a rendered kernel shows each weight at its
    own tap. */
inline std::unique_ptr<RadialGrid> makeTapGrid (int radii = 2, int angles = 2, int zs = 3, int ws = 2, int length = 128)
{
    return makeGrid (radii, angles, zs, ws, length,
                     [] (int s, std::vector<float>& x) { x.at (static_cast<std::size_t> (2 + 3 * s)) = 1.0f; });
}

/** Decaying responses that differ per slot. */
inline std::unique_ptr<RadialGrid> makeSmoothGrid (int radii, int angles, int zs, int ws, int length)
{
    return makeGrid (radii, angles, zs, ws, length,
                     [] (int s, std::vector<float>& x)
                     {
                         for (std::size_t i = 0; i < x.size(); ++i)
                             x[i] = static_cast<float> (std::exp (-static_cast<double> (i) / (40.0 + 7.0 * s)) *
                                                        std::cos (0.07 * (s + 1) * static_cast<double> (i)));
                     });
}

/** The kernel the cabinet plays from its next block: the block processes adopt it. */
inline std::vector<float> playedKernel (Vantor::ZaridiVA4VIrurazaVazavevar& cabinet)
{
    float silence[16] = {};
    cabinet.processMono (silence, silence, 16);
    const auto& convolver = cabinet.getCabinet().getCurrentConvolver();
    return { convolver.getKernel(), convolver.getKernel() + convolver.getKernelLength() };
}

} // namespace tessivar::test
