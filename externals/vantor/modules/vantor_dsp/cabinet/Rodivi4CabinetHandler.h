#pragma once

#include "vantor_audio/files/AudioFile.h"
#include "vantor_core/containers/OwnedPointersArray.h"
#include "vantor_core/memory/Uncopyable.h"
#include "vantor_core/misc/Result.h"
#include "vantor_core/text/String.h"
#include "vantor_core/zip/ZipFile.h"
#include "vantor_dsp/cabinet/ZaridiVA4VIrurazaVazavevar.h"

#include <memory>

namespace Vantor
{

/** Reads a cabinet pack (a zip archive) into the IRHandler the mic-positioned cabinet renders from.

    The archive holds "Config.json" (an object with "IRs": the grid counts "nc" radius, "na" angle,
    "nd" Z, "nr" W, the samples per response "ns" and their rate "sr"; "Load", which must exist but
    is not read; "Render": "sdd", "zmin", "zmax", "rgl", "zgl", "wgl") and one WAV file per grid
    point, named like P_Z01_XL03_W02.wav: characters 3-4 the Z index, 7 the side ('R' or 'C' angle
    0, any other letter angle 1), 8-9 the radius index, 12-13 the W index. A response at radius 0
    fills every angle slot. Channel 0 of each file is used from its first sample; the file's own
    rate is not consulted.

    The decoded files are owned here and the grid points into their samples, so the reader must
    outlive every processor built on its handler. Reading stops at the first failure, which is
    stored in getResult(); a successful reading keeps the message "Not initialized". Owners use
    the handler only when isReady(). Read once, then read-only. */
class Rodivi4CabinetHandler : public Uncopyable
{
public:
    using IRHandler = ZaridiVA4VIrurazaVazavevar::IRHandler;

    /** Reads the archive (which may be destroyed afterwards). */
    explicit Rodivi4CabinetHandler (const ZipFile& archive);
    virtual ~Rodivi4CabinetHandler();

    /** Reads the archive and returns the outcome, which is also stored. */
    Result initialize (const ZipFile& archive);

    /** The grid indices encoded in an entry name; fields that are missing or do not parse give 0. */
    static void resolveIndexes (const String& name, int& radiusIndex, int& angleIndex, int& zIndex, int& wIndex);

    /** Success ("Not initialized") after a complete reading, otherwise the first failure. */
    const Result& getResult() const noexcept { return result; }

    /** The pack description, or null when the configuration could not be read. After a failure a
        handler may exist with part of its grid filled: check getResult() too. */
    const IRHandler* getHandler() const noexcept { return handler.get(); }

    /** The result is a success and the handler exists. */
    bool isReady() const noexcept { return result.isOk() && handler != nullptr; }

    /** Every response file decoded so far, a failed one included. */
    const OwnedPointersArray<AudioFile>& getDecodedFiles() const noexcept { return decodedFiles; }

    /** Grids larger than this are refused. */
    static constexpr int maximumSlotCount = 4096;

private:
    Result fail (const char* message);

    OwnedPointersArray<AudioFile> decodedFiles{ 16 };
    std::unique_ptr<IRHandler> handler;
    Result result;
};

} // namespace Vantor
