// probe cabinet: a built-in cabinet response of the cabinet handler, its matching filter, and what a
// mic-positioned cabinet plays with that filter at the default microphone position, as WAV files.

#include "Commands.h"
#include "Json.h"
#include "PositionalArguments.h"

#include "core/CabSimulator.h"
#include "models/NamespacedVantorRodivi4.h"

#include <chrono>
#include <cstdio>
#include <vector>

namespace probe
{

namespace
{
using P = Vantor::Rodivi4::Parameter;

Audio mono (const float* samples, int count, int rate)
{
    Audio audio;
    audio.sampleRate = rate;
    audio.samples.emplace_back (samples, samples + count);
    return audio;
}

// The kernel a Vantor::Rodivi4 at the pack's rate renders with the filter installed and the microphone at X 0.3,
// Y 0.5, Z 0, W 0 (normalised): the convolver's kernel of the core that plays once the microphone's crossfade ran out.
std::vector<float> renderKernel (const Vantor::Rodivi4::IRHandler& pack, const float* filter)
{
    constexpr int blockSize = 256;
    Vantor::Rodivi4 engine (&pack, pack.irSampleRate, Vantor::Rodivi4::RenderMode::synchronous);
    engine.setBlockSize (blockSize);
    engine.setPostProcessingFilter (filter, pack.irLength);
    engine.setParameterValue (P::x, 0.3f);
    engine.setParameterValue (P::y, 0.5f);
    engine.setParameterValue (P::z, 0.0f);
    engine.setParameterValue (P::w, 0.0f);
    std::vector<float> silence (blockSize, 0.0f), block (blockSize);
    do
        engine.processMono (silence.data(), block.data(), blockSize);
    while (engine.getCrossfader().isCrossfading());
    const auto& convolver = engine.getCore (0).getCabinet().getCabinet().getCurrentConvolver();
    return { convolver.getKernel(), convolver.getKernel() + convolver.getKernelLength() };
}
} // namespace

int runCabinetCommand (const std::vector<std::string>& arguments)
{
    const Options options (arguments, { "key", "response", "filter", "kernel" }, {});
    const std::string key = options.text ("key");

    const auto start = std::chrono::steady_clock::now();
    const auto& handler = CabSimulator::CabinetHandler::getInstance();
    const double buildSeconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();

    const auto* const* record = handler.getBuiltInIrs().find (key.c_str());
    if (record == nullptr)
        throw ProbeError ("no built-in cabinet has the key '" + key + "'");
    const CabSimulator::BuiltInIR& ir = **record;
    const float* filter = *handler.postProcessingFilters.find (key.c_str());
    const auto& pack = *handler.cabinetPack.getHandler();
    const int packRate = static_cast<int> (pack.irSampleRate);

    if (options.has ("response"))
        writeWavOrThrow (options.text ("response"), mono (ir.samples, ir.numSamples, static_cast<int> (ir.sampleRate)));
    if (options.has ("filter"))
        writeWavOrThrow (options.text ("filter"), mono (filter, pack.irLength, packRate));
    if (options.has ("kernel"))
    {
        const auto kernel = renderKernel (pack, filter);
        writeWavOrThrow (options.text ("kernel"), mono (kernel.data(), static_cast<int> (kernel.size()), packRate));
    }

    JsonObject result;
    result.add ("ok", true)
        .add ("key", key)
        .add ("name", ir.name.toStdString())
        .add ("category", ir.category.toStdString())
        .add ("numSamples", static_cast<int> (ir.numSamples))
        .add ("sampleRate", static_cast<double> (ir.sampleRate))
        .add ("irLength", pack.irLength)
        .add ("handlerBuildSeconds", buildSeconds);
    std::printf ("%s\n", result.text().c_str());
    return 0;
}

} // namespace probe
