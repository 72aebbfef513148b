/*
 * Turns a cabinet pack into a filled IRHandler: the configuration is read first, then each
 * response file is decoded and its sample pointer is stored in the grid. The steps depend on their
 * order, because the counts from "IRs" size the grid and bound the indices taken from the file
 * names. The grid holds bare pointers into the files kept in decodedFiles, so both must live
 * equally long. A failing step goes into the stored result and ends the reading, and the render
 * settings are copied to the handler only after every slot is known to be filled.
 */
#include "vantor_dsp/cabinet/Rodivi4CabinetHandler.h"

#include "vantor_core/json/JSONParser.h"
#include "vantor_core/memory/HeapBlock.h"
#include "vantor_core/streams/MemoryOutputStream.h"
#include "vantor_core/text/CharactersConversion.h"
#include "vantor_core/variant/Variant.h"

#include <cstdint>
#include <limits>

namespace Vantor
{

namespace
{
const char* const notInitializedMessage = "Not initialized";
const char* const missingConfigMessage = "Error retrieving Cabinet config file, content may be corrupted";
const char* const parseConfigMessage = "Error parsing Cabinet config file";
const char* const missingDataMessage = "Cabinet config file is missing mandatory data";
const char* const extractMessage = "Error extracting IR, data may be corrupted";
const char* const loadMessage = "Error loading IR, data may be corrupted";

// The shortest name that holds every index field (P_Z01_XL03_W02 without its extension).
constexpr long long minimumNameBytes = 14;

// Other entries, such as Config.json, are passed over without an error; a name that gets through
// here must then carry usable indices, or the whole reading fails.
bool isResponseEntry (const String& name)
{
    return name.startsWith ("P") && name.endsWith (".wav");
}

int twoDigitField (const char* text, long long length, long long position)
{
    // A field that would run past the end reads as 0. This also covers a null text, whose length
    // is given as 0, so the pointer is not touched.
    if (position + 2 > length)
        return 0;
    return Characters::Conversion::toNumber<int> (text + position, 2);
}

float renderNumber (const NamedVariantSet& render, const char* name)
{
    return render.get (name).numericValue<float>();
}

// The range test comes first: it rules out 0, which would pass the bit test, and keeps value - 1
// from overflowing. 64 & 63 is 0 and passes; 96 & 95 is 64 and fails.
bool isPowerOfTwoIn (int value, int low, int high)
{
    return value >= low && value <= high && (value & (value - 1)) == 0;
}
} // namespace

// The result starts as a success and the reading replaces it only with failures, so a complete
// reading ends with this message still in place.
Rodivi4CabinetHandler::Rodivi4CabinetHandler (const ZipFile& archive) : result (true, notInitializedMessage, 0)
{
    initialize (archive);
}

Rodivi4CabinetHandler::~Rodivi4CabinetHandler() = default;

// Leaves the handler and the decoded files as they are; isReady() turns false through the result
// alone.
Result Rodivi4CabinetHandler::fail (const char* message)
{
    result = Result::failure (message);
    return result;
}

void Rodivi4CabinetHandler::resolveIndexes (const String& name, int& radiusIndex, int& angleIndex, int& zIndex,
                                            int& wIndex)
{
    const char* text = name.getCharPointer();
    const long long length = text != nullptr ? name.getSizeInBytes (false) : 0;
    // P_Z01_XL03_W02.wav gives Z 1, radius 3, W 2 and, with the side letter L, angle 1.
    zIndex = twoDigitField (text, length, 3);
    radiusIndex = twoDigitField (text, length, 8);
    wIndex = twoDigitField (text, length, 12);
    const char side = length > 7 ? text[7] : '\0';
    angleIndex = (side == 'R' || side == 'C') ? 0 : 1;
}

Result Rodivi4CabinetHandler::initialize (const ZipFile& archive)
{
    const ZipFile::Entry* config = archive.getEntry (String ("Config.json"));
    if (config == nullptr)
        return fail (missingConfigMessage);

    // The configuration.
    NamedVariantSet irs, render;
    {
        // This block and the parsed root end with the scope, so the two sets needed later are
        // assigned to irs and render instead of being kept as references.
        HeapBlock<unsigned char> block;
        MemoryOutputStream stream (block);
        const Result extracted = archive.extractEntryTo (config->getIndex(), stream);
        if (!extracted.isOk())
        {
            // Kept, so that a failed reading never looks like a success.
            result = extracted;
            return result;
        }
        String text;
        text.parseRawData (block.getData(), 0, stream.getPosition());
        Variant root;
        if (!JSONParser::parse (text, root).isOk() || !root.isObject())
            return fail (parseConfigMessage);
        const NamedVariantSet& members = root.objectValue();
        if (!members.contains ("IRs") || !members.contains ("Load") || !members.contains ("Render"))
            return fail (missingDataMessage);
        const Variant& irsValue = members.get ("IRs");
        const Variant& renderValue = members.get ("Render");
        if (!irsValue.isObject())
            return fail (parseConfigMessage);
        irs = irsValue.objectValue();
        // A "Render" of another type leaves the set empty and the reading goes on, unlike "IRs",
        // which has to be an object.
        if (renderValue.isObject())
            render = renderValue.objectValue();
    }

    // The grid: integers within the bounds a pack can have.
    const char* const countNames[] = { "nc", "na", "nd", "nr", "ns" };
    // Filled in the order of countNames, which must match the structured binding below: "nc" ends
    // up in radiusCount and "ns" in irLength.
    int counts[5]{};
    for (int i = 0; i < 5; ++i)
    {
        const Variant& value = irs.get (countNames[i]);
        if (!value.isInteger())
            return fail (parseConfigMessage);
        counts[i] = value.intValue();
    }
    const Variant& rateValue = irs.get ("sr");
    const double rate = rateValue.numericValue<double>();
    const auto [radiusCount, angleCount, zCount, wCount, irLength] = counts;
    // Radius, Z and W need two points because place() blends between neighbours and divides by the
    // count minus one; the angle wraps, so one is enough. Writing !(rate > 0.0) also refuses NaN,
    // and the upper bound keeps the later cast to float finite.
    if (!rateValue.isNumeric() || !(rate > 0.0) || rate > std::numeric_limits<float>::max() || radiusCount < 2 ||
        angleCount < 1 || zCount < 2 || wCount < 2 || !isPowerOfTwoIn (irLength, 64, 65536) ||
        static_cast<std::int64_t> (radiusCount) * angleCount * zCount * wCount > maximumSlotCount)
        return fail (parseConfigMessage);

    handler = std::make_unique<IRHandler>();
    handler->radiusCount = radiusCount;
    handler->angleCount = angleCount;
    handler->zCount = zCount;
    handler->wCount = wCount;
    handler->irLength = irLength;
    handler->irSampleRate = static_cast<float> (rate);
    // Needs the four counts set above. The slots start as null, which the completeness check after
    // the loop relies on.
    handler->allocateGrid();

    // Render settings, copied once every response is in place.
    const Variant& delayFlag = render.get ("sdd");
    const bool distanceDelay = delayFlag.isBoolean() && delayFlag.boolValue();
    const float distanceMinimum = renderNumber (render, "zmin");
    const float distanceMaximum = renderNumber (render, "zmax");
    const float radiusGainLaw = renderNumber (render, "rgl");
    const float zGainLaw = renderNumber (render, "zgl");
    const float wGainLaw = renderNumber (render, "wgl");

    // The responses, in archive order.
    for (int e = 0; e < archive.getNumEntries(); ++e)
    {
        const ZipFile::Entry* entry = archive.getEntry (e);
        if (entry == nullptr || !isResponseEntry (entry->getName()))
            continue;

        const String& name = entry->getName();
        int r = 0, a = 0, z = 0, w = 0;
        resolveIndexes (name, r, a, z, w);
        // The angle is checked only away from the centre, since radius 0 ignores it: with one
        // angle, a side L file is accepted at radius 0 and refused at radius 3.
        if (name.getSizeInBytes (false) < minimumNameBytes || r < 0 || r >= radiusCount || (r > 0 && a >= angleCount) ||
            z < 0 || z >= zCount || w < 0 || w >= wCount)
            return fail (loadMessage);

        HeapBlock<unsigned char> block;
        MemoryOutputStream stream (block);
        if (!archive.extractEntryTo (entry->getIndex(), stream).isOk())
            return fail (extractMessage);

        // Owned before decoding, so that a failed decode is released with the reader.
        auto* file = new AudioFile();
        decodedFiles.add (file);
        const std::int64_t size = stream.getPosition();
        // The decoder takes an unsigned size, so the 64-bit stream position is checked before it
        // is narrowed.
        if (size <= 0 || size > std::numeric_limits<unsigned>::max() ||
            file->LoadFromMemory (block.getData(), static_cast<unsigned> (size), 0, 0, false) != AudioFile::success)
            return fail (loadMessage);
        // Longer files are accepted, shorter ones are not: the blend reads irLength samples from
        // every response it uses.
        const float* samples = file->GetSafePt (0, false);
        if (samples == nullptr || file->GetSize() < static_cast<unsigned> (irLength))
            return fail (loadMessage);

        // The centre is the same point at every angle, so its slots share one pointer. If two
        // files name the same slot, the later one wins and the earlier stays owned in
        // decodedFiles.
        if (r == 0)
        {
            for (int angle = 0; angle < angleCount; ++angle)
                handler->grid[static_cast<std::size_t> (handler->slotOf (0, angle, z, w))] = samples;
        }
        else
        {
            handler->grid[static_cast<std::size_t> (handler->slotOf (r, a, z, w))] = samples;
        }
    }

    // One missing file fails the pack. A grid of 2 radii, 2 angles, 2 Z and 2 W has 16 slots but
    // needs 12 files: 4 at the centre and 8 at radius 1.
    for (int s = 0; s < handler->getSlotCount(); ++s)
        if (handler->grid[static_cast<std::size_t> (s)] == nullptr)
            return fail (loadMessage);

    handler->distanceDelay = distanceDelay;
    handler->distanceMinimum = distanceMinimum;
    handler->distanceMaximum = distanceMaximum;
    handler->radiusGainLaw = radiusGainLaw;
    handler->zGainLaw = zGainLaw;
    handler->wGainLaw = wGainLaw;
    // In decibels, added to the gain laws when the cabinet computes its input gain; 0 leaves them
    // unshifted.
    handler->level = 0.0f;
    return result;
}

} // namespace Vantor
