// probe radialcab: the kernel the radial cabinet renders at one microphone position from a folder of the
// cabinet pack's responses.

#include "Commands.h"
#include "Json.h"
#include "PositionalArguments.h"

#include "vantor_dsp/cabinet/ZaridiVA4VIrurazaVazavevar.h"

#include <cmath>
#include <cstdio>

namespace probe
{

namespace
{
using Cabinet = Vantor::ZaridiVA4VIrurazaVazavevar;

// The layout of the built-in pack: 7 radii (the centre shared by both sides), sides R and L, 3 x 3 Z and W, 2048
// samples at 44100 Hz, files named P_Z<zz>_X<side><rr>_W<ww>.wav.
struct PackFolder
{
    // The handler's grid holds bare pointers into `responses`, so the two live in one object, and
    // the inner vectors must keep their storage for as long as the handler is in use.
    Cabinet::IRHandler handler;
    std::vector<std::vector<float>> responses;

    explicit PackFolder (const std::string& folder)
    {
        handler.radiusCount = 7;
        handler.angleCount = 2;
        handler.zCount = 3;
        handler.wCount = 3;
        handler.irLength = 2048;
        handler.irSampleRate = 44100.0f;
        // allocateGrid and getSlotCount take no arguments and work from the counts, so the fields
        // above are set first.
        handler.allocateGrid();
        responses.resize (static_cast<std::size_t> (handler.getSlotCount()));
        // Visits 7 * 2 * 3 * 3 = 126 combinations. Radius 0 names the same centre file for both
        // sides, so those 9 files are read twice and 117 different files are needed.
        for (int r = 0; r < handler.radiusCount; ++r)
            for (int a = 0; a < handler.angleCount; ++a)
                for (int z = 0; z < handler.zCount; ++z)
                    for (int w = 0; w < handler.wCount; ++w)
                    {
                        char name[64];
                        // For example r = 3, a = 1, z = 2, w = 0 gives P_Z02_XL03_W00.wav, and r =
                        // 0 gives XC00 whatever the side.
                        std::snprintf (name, sizeof (name), "P_Z%02d_X%c%02d_W%02d.wav", z,
                                       r == 0 ? 'C' : (a == 0 ? 'R' : 'L'), r, w);
                        const Audio file = readNonEmptyWav (folder + "/" + name);
                        // A longer file is accepted and cut to its first 2048 samples; a shorter
                        // one would make the copy below read past its end.
                        if (file.numFrames() < handler.irLength)
                            throw ProbeError (std::string (name) + " holds fewer than 2048 samples");
                        const auto slot = static_cast<std::size_t> (handler.slotOf (r, a, z, w));
                        responses[slot].assign (file.samples.front().begin(),
                                                file.samples.front().begin() + handler.irLength);
                        // The pointer is taken after assign, which may move the vector's storage.
                        handler.grid[slot] = responses[slot].data();
                    }
    }
};

double finiteOption (const Options& options, const std::string& name)
{
    // An option left out counts as 0.0, so without x, y, z and w the kernel is rendered at zero on
    // all four.
    const double value = options.number (name, 0.0);
    if (!std::isfinite (value))
        throw ProbeError ("--" + name + " must be finite");
    return value;
}
} // namespace

int runRadialCabCommand (const std::vector<std::string>& arguments)
{
    std::vector<std::string> optionArguments;
    const auto paths = splitPositional (arguments, { "worker" }, 2, optionArguments);
    const Options options (optionArguments, { "rate", "x", "y", "z", "w" }, { "worker" });
    const double rate = options.number ("rate", 44100.0);
    // Written as a negated range so that NaN is refused as well.
    if (!(rate >= 8000.0 && rate <= 384000.0))
        throw ProbeError ("--rate must lie in 8000 .. 384000");

    // Declared before the cabinet, which receives a pointer to the handler: locals are destroyed
    // in reverse order, so the pack outlives its user.
    const PackFolder pack (paths[0]);
    Cabinet cabinet (&pack.handler, static_cast<float> (rate), 400.0f, 0.0f, 0.0f,
                     options.flag ("worker") ? Cabinet::RenderMode::worker : Cabinet::RenderMode::synchronous);
    cabinet.setBlockSize (256);
    cabinet.setNormalisedPosition (static_cast<float> (finiteOption (options, "x")),
                                   static_cast<float> (finiteOption (options, "y")));
    cabinet.setZ (static_cast<float> (finiteOption (options, "z")));
    cabinet.setW (static_cast<float> (finiteOption (options, "w")));
    // The whole position is set before this refresh, and the wait after it lets a render in worker
    // mode finish, so that the block of silence below finds the kernel ready.
    cabinet.refreshState();
    cabinet.waitForPendingRender();

    float silence[16] = {};
    cabinet.processMono (silence, silence, 16); // adopts the rendered kernel
    // Fetched after the silent block, because adopting the new kernel can change which convolver
    // is the current one.
    const auto& convolver = cabinet.getCabinet().getCurrentConvolver();
    Audio kernel;
    kernel.sampleRate = static_cast<int> (rate);
    kernel.samples.emplace_back (convolver.getKernel(), convolver.getKernel() + convolver.getKernelLength());
    writeWavOrThrow (paths[1], kernel);

    std::vector<double> pairs;
    std::vector<double> coordinates;
    // Flattens the index pairs into eight numbers, low then high for coordinate 0, then for 1, 2
    // and 3; `coordinates` holds four values in the same order.
    for (int c = 0; c < 4; ++c)
    {
        const auto coordinate = static_cast<Cabinet::Coordinate> (c);
        pairs.push_back (cabinet.getIndexPair (coordinate).low);
        pairs.push_back (cabinet.getIndexPair (coordinate).high);
        coordinates.push_back (cabinet.getCoordinate (coordinate));
    }
    JsonObject result;
    result.add ("ok", true)
        .add ("rate", static_cast<int> (rate))
        .add ("kernelLength", convolver.getKernelLength())
        .add ("pairs", pairs)
        .add ("coordinates", coordinates)
        .add ("weights", std::vector<double> (cabinet.getWeights(), cabinet.getWeights() + 16))
        .add ("inputGain", static_cast<double> (cabinet.getCabinet().getInputGain()))
        .add ("delayMix", static_cast<double> (cabinet.getCabinet().getDelay().getCurrentCopy().getMix()));
    std::printf ("%s\n", result.text().c_str());
    return 0;
}

} // namespace probe
