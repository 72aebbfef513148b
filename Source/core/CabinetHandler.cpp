// The store of the built-in cabinet responses and their matching filters (CabSimulator::CabinetHandler) and its
// records (CabSimulator::BuiltInIR).

#include "core/CabSimulator.h"

#include "BinaryResourcesIRs.h"
#include "ImpulseResponses.h"

#include "models/NamespacedVantorRodivi4.h"
#include "vantor_core/zip/ZipFile.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace
{
// The cabinet simulator's default microphone, normalised.
constexpr float defaultX = 0.3f;
constexpr float defaultY = 0.5f;
constexpr float defaultZ = 0.0f;
constexpr float defaultW = 0.0f;

// Never returns, so the constructor can go on using the pack after its checks without an error
// path.
[[noreturn]] void abortWithBrokenPack (const Vantor::String& message)
{
    std::fprintf (stderr, "Tessivar: the compiled-in cabinet pack cannot be read (%s); this build is defective.\n",
                  message.toStdString().c_str());
    std::abort();
}
} // namespace

//==================================================================================================
CabSimulator::BuiltInIR::BuiltInIR (const Vantor::String& nameToUse, const Vantor::String& categoryToUse,
                                    const float* source, std::int32_t count, float rate)
    : name (nameToUse), category (categoryToUse), samples (new float[static_cast<std::size_t> (count)]),
      numSamples (count), sampleRate (rate)
{
    // The record keeps its own copy, so source need only stay valid during this call; a count of 0
    // copies nothing.
    std::copy (source, source + count, samples);
}

CabSimulator::BuiltInIR::~BuiltInIR()
{
    delete[] samples;
}

//==================================================================================================
CabSimulator::CabinetHandler::CabinetHandler()
    : cabinetPack (Vantor::ZipFile (BinaryResourcesIRs::CabinetIRs_zip,
                                    static_cast<std::size_t> (BinaryResourcesIRs::CabinetIRs_zipSize)))
{
    // Only fetched here; it is first dereferenced after the isReady() check has passed.
    const Vantor::Rodivi4CabinetHandler::IRHandler* pack = cabinetPack.getHandler();
    if (!cabinetPack.isReady())
        abortWithBrokenPack (cabinetPack.getResult().getMessage());
    // The length sizes every filter array below; a negative one cast to std::size_t would turn
    // into a huge allocation.
    if (pack->irLength <= 0)
        abortWithBrokenPack ("no impulse-response length");

    for (const char* category : { "Album Guitar", "Album Bass", "Additional Bass" })
        categories.insertLast (category);

    for (int n = 1; n <= BuiltInImpulseResponses::entryCount; ++n)
    {
        // Keys count from 1 but the table from 0: n = 1 stores entries[0] under "Cab 1".
        const auto& entry = BuiltInImpulseResponses::entries[n - 1];
        // The map holds a bare pointer, so the record lives until the destructor deletes it.
        builtInIrs.put (Vantor::String ("Cab ") + n,
                        new BuiltInIR (entry.name, entry.category, entry.samples, entry.numSamples,
                                       BuiltInImpulseResponses::sampleRate));
    }

    // The filters are designed on one engine at the pack's own rate; the design runs on this thread.
    const auto engine =
        std::make_unique<Vantor::Rodivi4> (pack, pack->irSampleRate, Vantor::Rodivi4::RenderMode::synchronous);
    const auto length = static_cast<std::size_t> (pack->irLength);
    for (const auto& entry : builtInIrs)
    {
        const BuiltInIR& ir = *entry.getValue();
        // The trailing () zeroes all the taps before the design receives the array.
        float* const filter = new float[length]();
        // One engine serves every response in turn. The filter is matched at this one microphone
        // position, so changing the default constants changes every filter.
        engine->getPostProcessingFilterToMatchKernelAtNormalizedPosition (filter, ir.samples, ir.numSamples, defaultX,
                                                                          defaultY, defaultZ, defaultW);
        // Stored under the response's own key, which the destructor relies on to find it again.
        postProcessingFilters.put (entry.getKey(), filter);
    }
}

CabSimulator::CabinetHandler::~CabinetHandler()
{
    // One pass over the responses frees both maps' contents, while the maps themselves still
    // exist: members are destroyed after this body.
    for (auto& entry : builtInIrs)
    {
        delete entry.getValue();
        // find() yields a pointer to the stored array pointer, hence the extra dereference; a key
        // with no filter is skipped.
        if (float* const* filter = postProcessingFilters.find (entry.getKey()))
            delete[] * filter;
    }
}
