// probe rodivi4: a mono WAV file through the mic-positioned cabinet model on the generated cabinet pack (or another
// pack), mono in, stereo out.

#include "BinaryResourcesIRs.h"
#include "Commands.h"
#include "EffectRunner.h"
#include "Json.h"
#include "PositionalArguments.h"

#include "models/NamespacedVantorRodivi4.h"
#include "vantor_core/zip/ZipFile.h"
#include "vantor_dsp/cabinet/Rodivi4CabinetHandler.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>

namespace probe
{

// Loads a cabinet pack, from a file or from the built-in resource, builds the cabinet model on it
// and writes the model's stereo output for the input file. The pack is loaded and checked first,
// because the model works on the handler the pack owns. The model then runs on silence until its
// crossfade is over, and its memory is reset before the input goes through. A JSON object on the
// output reports the settings and the pack's dimensions.
int runRodivi4Command (const std::vector<std::string>& arguments)
{
    std::vector<std::string> rest;
    const auto assignments = takeParameterAssignments (arguments, rest);
    std::vector<std::string> optionArguments;
    const auto paths = splitPositional (rest, { "worker" }, 2, optionArguments);
    const Options options (optionArguments, { "pack", "block" }, { "worker" });
    const int blockSize = options.integer ("block", 128);
    if (blockSize < 1 || blockSize > 1 << 16)
        throw ProbeError ("--block must lie in 1 .. 65536");

    // Both sources end up in this buffer, which lives to the end of the function; ZipFile is
    // handed just a pointer and a size.
    std::vector<unsigned char> packBytes;
    if (options.has ("pack"))
    {
        std::ifstream file (options.text ("pack"), std::ios::binary);
        if (!file)
            throw ProbeError ("cannot open the pack '" + options.text ("pack") + "'");
        packBytes.assign (std::istreambuf_iterator<char> (file), std::istreambuf_iterator<char>());
    }
    else
    {
        const auto* data = reinterpret_cast<const unsigned char*> (BinaryResourcesIRs::CabinetIRs_zip);
        packBytes.assign (data, data + BinaryResourcesIRs::CabinetIRs_zipSize);
    }
    const Vantor::Rodivi4CabinetHandler pack (Vantor::ZipFile (packBytes.data(), packBytes.size()));
    // An unusable pack is reported as JSON with the handler's own message and exit code 1, while a
    // pack file that cannot be opened throws ProbeError above.
    if (!pack.isReady())
    {
        JsonObject failure;
        failure.add ("ok", false).add ("message", pack.getResult().getMessage().toStdString());
        std::printf ("%s\n", failure.text().c_str());
        return 1;
    }

    const Audio input = readNonEmptyWav (paths[0]);
    auto cabinet = std::make_unique<Vantor::Rodivi4> (
        pack.getHandler(), static_cast<float> (input.sampleRate),
        options.flag ("worker") ? Vantor::Rodivi4::RenderMode::worker : Vantor::Rodivi4::RenderMode::synchronous);
    cabinet->setBlockSize (blockSize);
    applyParameters (*cabinet, assignments);
    // The parameters of the microphone crossfade in; the file starts once the cores agree.
    float silence[1] = {};
    float left[1], right[1];
    // The first frame lets the model take in the new parameters, the wait covers a render still
    // running in worker mode, and the loop then carries the fade to its end. Blocks of one frame
    // stop it within a frame of that point.
    cabinet->processMonoToStereo (silence, left, right, 1);
    cabinet->waitForPendingRender();
    // Both conditions are needed: a change still waiting for a spare copy has yet to start its
    // fade, so isCrossfading alone could end the loop too early.
    while (cabinet->getCrossfader().isCrossfading() || cabinet->getCrossfader().isWaitingForSpareCopy())
        cabinet->processMonoToStereo (silence, left, right, 1);
    cabinet->resetMemory();

    writeWavOrThrow (paths[1], runEffect (*cabinet, Routing::monoToStereo, input, blockSize));

    const auto& handler = *pack.getHandler();
    JsonObject result;
    result.add ("ok", true)
        .add ("rate", input.sampleRate)
        .add ("block", blockSize)
        .add ("counts",
              std::vector<double>{ static_cast<double> (handler.radiusCount), static_cast<double> (handler.angleCount),
                                   static_cast<double> (handler.zCount), static_cast<double> (handler.wCount) })
        .add ("irLength", handler.irLength)
        .add ("parameters", parameterValues (*cabinet));
    std::printf ("%s\n", result.text().c_str());
    return 0;
}

} // namespace probe
