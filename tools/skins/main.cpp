// tessivar-skins: writes the skin archives ("<folder>.rsc", one zip per image folder) from the manifest.
//
//     tessivar-skins --manifest tools/skins/manifest.tsv --out <folder>
//     tessivar-skins --checker --manifest tools/skins/manifest.tsv --out <folder> --index <checker-index.json>
//
// The generated set draws every image with its art kind (Art.cpp); the checker set (--checker) fills the same entries
// at the same pixel sizes with solid colours and describes them in the index for the tests. All twelve archives are
// written, a folder without rows as an empty zip. Entries lie at the archive root, sorted by name, deflated, with one
// fixed time: the same inputs give byte-identical archives on any machine. Exits 1 with a message on any error.

#include "Art.h"

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <vector>

namespace
{
/** The image folders, in the order the archives are written. */
const char* const folders[] = { "Commons", "Amp 1", "Amp 2",  "Amp 3", "Amp 4",      "Amp 5",
                                "Amp 6",   "EQ",    "Reverb", "Delay", "Distortion", "Fuzz" };

// One checked manifest line. Its columns are, in order, folder, entry, frame width, frame height,
// frames, art and checker rule. readManifest ties the fields together: a row with one frame has a
// checker colour, and a row with two or more frames has none.
struct Row
{
    juce::String folder, entry, art;
    int frameWidth = 0, frameHeight = 0, frames = 0;
    std::optional<juce::Colour> checker; // a one-frame image's colour; none for the strip rules
    // Empty when the colour isn't limited to a half. The area limits (half, leftQuarter, view,
    // block) come from prefixes of the checker column, and a row can have one at most.
    juce::String half;                   // "left" or "right": the checker colour covers that half only
    bool leftQuarter = false;            // the checker colour covers x < width / 4 only
    bool opaque = false;                 // written as an RGB image without alpha channel, in both sets
    bool view = false;                   // the checker colour covers the rows between the header and footer bands
    bool disc = false;                   // a strip whose checker frames are discs on transparent corners
    std::optional<juce::Rectangle<int>> block; // the checker colour covers this rectangle only
    juce::String checkerRule;            // the checker column as written
    int line = 0;
};

// Exits without unwinding the callers' locals, so archives already moved into place stay on disk.
// Being noreturn, it lets callers go on as if the tested condition holds.
[[noreturn]] void fail (const juce::String& message)
{
    std::fprintf (stderr, "tessivar-skins: %s\n", message.toRawUTF8());
    std::exit (1);
}

// Reads "transparent", "r,g,b" or "r,g,b,a". Anything else gives nullopt, which readManifest turns
// into an error that names the line.
std::optional<juce::Colour> parseColour (const juce::String& text)
{
    if (text == "transparent")
        return juce::Colours::transparentBlack;
    juce::StringArray parts;
    parts.addTokens (text, ",", "");
    if (parts.size() != 3 && parts.size() != 4)
        return std::nullopt;
    // Alpha starts at 255, so a three-part colour such as "10,20,30" comes out opaque.
    int values[4] = { 0, 0, 0, 255 };
    for (int i = 0; i < parts.size(); ++i)
    {
        const juce::String part = parts[i].trim();
        // The digit test rejects signs, decimals and leftover prefixes: "rgb:10" fails here. The
        // empty test is needed because containsOnly is true for an empty string.
        if (part.isEmpty() || !part.containsOnly ("0123456789") || part.getIntValue() > 255)
            return std::nullopt;
        values[i] = part.getIntValue();
    }
    return juce::Colour (juce::uint8 (values[0]), juce::uint8 (values[1]), juce::uint8 (values[2]),
                         juce::uint8 (values[3]));
}

// Reads and checks the whole manifest and stops at the first bad line. Rows keep the manifest's
// order; main groups and sorts them later.
std::vector<Row> readManifest (const juce::File& file)
{
    if (!file.existsAsFile())
        fail ("no manifest at " + file.getFullPathName());
    std::vector<Row> rows;
    juce::StringArray lines;
    lines.addLines (file.loadFileAsString());
    // Keyed by "folder/entry", so one name may appear in two folders but not twice in the same
    // one. Duplicates would also leave main's sort by name without a fixed order.
    std::map<juce::String, int> seen;
    for (int i = 0; i < lines.size(); ++i)
    {
        // A "#" starts a comment anywhere in the line, so no cell can contain one.
        const juce::String line = lines[i].upToFirstOccurrenceOf ("#", false, false);
        if (line.trim().isEmpty())
            continue;
        const juce::String where = file.getFileName() + ":" + juce::String (i + 1) + ": ";
        juce::StringArray cells;
        cells.addTokens (line, "\t", "");
        // Lets several tabs in a row line up the columns. A blank cell vanishes too, so a row of
        // seven cells with one left blank counts six and fails below.
        cells.removeEmptyStrings();
        if (cells.size() != 7)
            fail (where + "expected 7 tab-separated columns, found " + juce::String (cells.size()));
        Row row;
        row.line = i + 1;
        row.folder = cells[0].trim();
        row.entry = cells[1].trim();
        row.art = cells[5].trim();
        // Checks the three sizes before they are used as image dimensions. Zero is refused, and
        // the message counts columns from 1.
        for (int column : { 2, 3, 4 })
            if (!cells[column].trim().containsOnly ("0123456789") || cells[column].trim().getIntValue() <= 0)
                fail (where + "column " + juce::String (column + 1) + " must be a positive number");
        row.frameWidth = cells[2].getIntValue();
        row.frameHeight = cells[3].getIntValue();
        row.frames = cells[4].getIntValue();
        if (std::find_if (std::begin (folders), std::end (folders), [&] (const char* f) { return row.folder == f; }) ==
            std::end (folders))
            fail (where + "unknown folder \"" + row.folder + "\"");
        // Entries sit at the archive root, so a path separator is refused. The extension test is
        // case-sensitive: "a.PNG" fails.
        if (row.entry.isEmpty() || row.entry.containsAnyOf ("/\\") || !row.entry.endsWith (".png"))
            fail (where + "an entry is a plain file name ending in .png");
        if (!skins::isArtKind (row.art))
            fail (where + "unknown art kind \"" + row.art + "\"");
        // The height limit applies to the whole strip, as frames are stacked downwards: 600 frames
        // of 100 pixels give 60000 and pass, 601 fail. The 64-bit product can't overflow before it
        // is compared.
        if (std::int64_t (row.frameHeight) * row.frames > 60000 || row.frameWidth > 60000)
            fail (where + "image too large");
        const juce::String checker = cells[6].trim();
        row.checkerRule = checker;
        // Strip rules leave row.checker empty, which makes checkerColour work out a colour for
        // each frame.
        if (checker == "frames")
        {
            if (row.frames < 2)
                fail (where + "\"frames\" is the checker rule of a strip of two or more frames");
        }
        else if (checker == "disc-frames")
        {
            if (row.frames < 2)
                fail (where + "\"disc-frames\" is the checker rule of a strip of two or more frames");
            row.disc = true;
        }
        else
        {
            // Starts as the whole cell; a known prefix sets its flag and leaves the rest here. An
            // unknown prefix stays in the text and makes parseColour fail. Prefixes don't combine,
            // as only one is cut off: "view:rgb:1,2,3" leaves "rgb:1,2,3", which is no colour.
            juce::String colour = checker;
            if (checker.startsWith ("left-quarter:"))
            {
                row.leftQuarter = true;
                colour = checker.fromFirstOccurrenceOf (":", false, false);
            }
            else if (checker.startsWith ("view:"))
            {
                row.view = true;
                colour = checker.fromFirstOccurrenceOf (":", false, false);
            }
            else if (checker.startsWith ("rgb:"))
            {
                row.opaque = true;
                colour = checker.fromFirstOccurrenceOf (":", false, false);
            }
            else if (checker.startsWith ("block:"))
            {
                // block:x,y,w,h:colour, a rectangle inside the image.
                const juce::String rectangle = checker.fromFirstOccurrenceOf (":", false, false).upToFirstOccurrenceOf (":", false, false);
                juce::StringArray parts;
                parts.addTokens (rectangle, ",", "");
                const bool numbers = parts.size() == 4 && std::all_of (parts.begin(), parts.end(), [] (const juce::String& part)
                                                                       { return part.trim().isNotEmpty() && part.trim().containsOnly ("0123456789"); });
                // Built before the count is checked, which works because a StringArray index past
                // the end gives an empty string, read as 0. The test below then rejects the row.
                const juce::Rectangle<int> area (parts[0].getIntValue(), parts[1].getIntValue(), parts[2].getIntValue(),
                                                 parts[3].getIntValue());
                // Right and bottom edges are exclusive: "10,0,30,5" reaches 40, so it fits a frame
                // 40 wide but not one 39 wide.
                if (!numbers || area.isEmpty() || area.getRight() > row.frameWidth || area.getBottom() > row.frameHeight)
                    fail (where + "block:x,y,w,h:colour needs a rectangle of positive size inside the image");
                row.block = area;
                // Cuts at the last colon, since the first one comes before the rectangle:
                // "block:1,2,3,4:255,0,0" leaves "255,0,0".
                colour = checker.fromLastOccurrenceOf (":", false, false);
            }
            // Tests for "left-half:" and "right-half:" in full, so "left-quarter:" doesn't match
            // here.
            for (const char* half : { "left", "right" })
                if (checker.startsWith (juce::String (half) + "-half:"))
                {
                    row.half = half;
                    colour = checker.fromFirstOccurrenceOf (":", false, false);
                }
            row.checker = parseColour (colour);
            if (!row.checker)
                fail (where + "checker must be r,g,b or r,g,b,a (0-255), \"transparent\" or \"frames\"");
            // With the two strip rules above refusing single frames, this makes a set checker
            // colour mean exactly one frame.
            if (row.frames != 1)
                fail (where + "a strip takes the checker rule \"frames\"");
        }
        // emplace leaves an existing key alone and returns false, which marks the duplicate.
        if (!seen.emplace (row.folder + "/" + row.entry, row.line).second)
            fail (where + "\"" + row.entry + "\" is listed twice in \"" + row.folder + "\"");
        rows.push_back (row);
    }
    return rows;
}

/** The checker colour of frame k of a row. */
juce::Colour checkerColour (const Row& row, int frame)
{
    if (row.checker)
        return *row.checker;
    // Two-frame strips get magenta then cyan, which are easy to tell apart. The formula below
    // would make their frames differ by just one step in red and green.
    if (row.frames == 2)
        return frame == 0 ? juce::Colour (255, 0, 255) : juce::Colour (0, 255, 255);
    // Red counts up as green counts down: frame 3 is (3, 252, 128). The casts wrap at 256, so
    // frame 256 has the colour of frame 0 again.
    return juce::Colour (juce::uint8 (frame), juce::uint8 (255 - frame), juce::uint8 (128));
}

// Draws the row's frames from top to bottom into one image and returns it as PNG bytes. The result
// depends on the art, sizes, frames and checker rule, which are what main's cache key holds.
juce::MemoryBlock renderPng (const Row& row, bool checker)
{
    // Starts fully transparent, so whatever a partial checker rule leaves out stays transparent.
    // The software image type keeps drawing off the platform's own renderer, which the identical
    // output across machines relies on.
    juce::Image image (juce::Image::ARGB, row.frameWidth, row.frameHeight * row.frames, true,
                       juce::SoftwareImageType());
    {
        // The inner scope ends the drawing context before the image is converted and encoded.
        juce::Graphics g (image);
        for (int frame = 0; frame < row.frames; ++frame)
        {
            const juce::Rectangle<int> area (0, frame * row.frameHeight, row.frameWidth, row.frameHeight);
            // The band scales with the frame height: 900 rows give 90 to 739, 450 rows give 45 to
            // 369. Multiplying before dividing keeps the integer result from collapsing to zero.
            if (checker && row.view)
                image.clear (area.withTop (area.getY() + row.frameHeight * 90 / 900)
                                 .withBottom (area.getY() + row.frameHeight * 740 / 900),
                             checkerColour (row, frame));
            else if (checker && row.block)
                image.clear (row.block->translated (0, area.getY()), checkerColour (row, frame));
            else if (checker && row.leftQuarter)
                image.clear (area.withWidth (row.frameWidth / 4), checkerColour (row, frame));
            else if (checker && row.half == "left")
                image.clear (area.withWidth (row.frameWidth / 2), checkerColour (row, frame));
            else if (checker && row.half == "right")
                image.clear (area.withLeft (row.frameWidth / 2), checkerColour (row, frame));
            else if (checker && row.disc)
            {
                g.setColour (checkerColour (row, frame));
                g.fillEllipse (area.toFloat());
            }
            else if (checker)
                image.clear (area, checkerColour (row, frame));
            else
                skins::drawArt (row.art, g, area.toFloat(), frame, row.frames);
        }
    }
    // Runs after drawing and for both sets, because the frames are drawn on ARGB.
    if (row.opaque)
        image = image.convertedToFormat (juce::Image::RGB);
    juce::MemoryOutputStream png;
    if (!juce::PNGImageFormat().writeImageToStream (image, png))
        fail ("could not encode " + row.folder + "/" + row.entry);
    return png.getMemoryBlock();
}

// Writes to a ".part" file beside the target and then moves it over, so a failed write doesn't
// leave a half-written file under the final name.
void writeFile (const juce::File& file, const void* data, size_t size)
{
    const juce::File temporary = file.getSiblingFile (file.getFileName() + ".part");
    // FileOutputStream appends to an existing file, so a ".part" left by an interrupted run would
    // end up in front of the new data.
    temporary.deleteFile();
    {
        juce::FileOutputStream out (temporary);
        if (!out.openedOk() || !out.write (data, size))
            fail ("could not write " + temporary.getFullPathName());
        // Pushes out buffered bytes so that a late error, such as a full disk, shows in the
        // status. The scope then closes the file before it is moved.
        out.flush();
        if (out.getStatus().failed())
            fail ("could not write " + temporary.getFullPathName());
    }
    if (!temporary.moveFileTo (file))
        fail ("could not write " + file.getFullPathName());
}

juce::String jsonColour (juce::Colour c)
{
    return "[" + juce::String (c.getRed()) + ", " + juce::String (c.getGreen()) + ", " + juce::String (c.getBlue()) +
           ", " + juce::String (c.getAlpha()) + "]";
}
} // namespace

int main (int argc, char* argv[])
{
    bool checker = false;
    juce::String manifestPath, outPath, indexPath;
    for (int i = 1; i < argc; ++i)
    {
        const juce::String argument (argv[i]);
        auto value = [&]() -> juce::String
        {
            if (i + 1 >= argc)
                fail (argument + " needs a value");
            // Moves the loop's own i forward, so the value isn't read again as an option.
            return juce::String (argv[++i]);
        };
        if (argument == "--checker")
            checker = true;
        else if (argument == "--manifest")
            manifestPath = value();
        else if (argument == "--out")
            outPath = value();
        else if (argument == "--index")
            indexPath = value();
        else
            fail ("unknown argument " + argument +
                  " (usage: tessivar-skins [--checker] --manifest FILE --out FOLDER [--index FILE])");
    }
    if (manifestPath.isEmpty() || outPath.isEmpty())
        fail ("usage: tessivar-skins [--checker] --manifest FILE --out FOLDER [--index FILE]");

    const juce::File cwd = juce::File::getCurrentWorkingDirectory();
    // The whole manifest is checked before any output is created. Relative paths count from the
    // working directory; absolute ones are taken as they are.
    const std::vector<Row> rows = readManifest (cwd.getChildFile (manifestPath));
    const juce::File out = cwd.getChildFile (outPath);
    if (!out.createDirectory())
        fail ("could not create " + out.getFullPathName());

    // One fixed entry time, given in local time: the zip writer stores the local fields, so every time zone gives the
    // same bytes (seconds 0: the writer stores them unhalved).
    const juce::Time entryTime (2020, 0, 1, 12, 0, 0, 0, true);

    // Lives across folders, so a picture used in several archives is also drawn once. The key
    // leaves out the checker flag, which is the same for the whole run.
    std::map<juce::String, juce::MemoryBlock> rendered;
    juce::String index = "{\n";
    for (const char* folder : folders)
    {
        // Points into rows, which must not change while these are in use.
        std::vector<const Row*> entries;
        for (const Row& row : rows)
            if (row.folder == folder)
                entries.push_back (&row);
        std::sort (entries.begin(), entries.end(),
                   [] (const Row* a, const Row* b) { return a->entry.compare (b->entry) < 0; });

        juce::ZipFile::Builder builder;
        juce::String folderIndex;
        for (const Row* row : entries)
        {
            // Rows that draw the same picture (the equaliser's knobs share their art) are drawn once.
            const juce::String key = row->art + "|" + juce::String (row->frameWidth) + "|" +
                                     juce::String (row->frameHeight) + "|" + juce::String (row->frames) + "|" +
                                     row->checkerRule;
            auto found = rendered.find (key);
            if (found == rendered.end())
                found = rendered.emplace (key, renderPng (*row, checker)).first;
            const juce::MemoryBlock& png = found->second;
            // The stream keeps its own copy of the bytes, and the builder takes ownership of the
            // stream. Level 9 is the strongest deflate setting.
            builder.addEntry (new juce::MemoryInputStream (png, true), 9, row->entry, entryTime);

            juce::StringArray colours;
            for (int frame = 0; frame < row->frames; ++frame)
                colours.add (jsonColour (checkerColour (*row, frame)));
            // The height is that of the whole strip, with frameHeight beside it: 3 frames of 20
            // rows give 60 and 20. JSON::toString adds the quotes and escapes.
            folderIndex << (folderIndex.isEmpty() ? "" : ",\n") << "    " << juce::JSON::toString (row->entry)
                        << ": {\"width\": " << row->frameWidth << ", \"height\": " << row->frameHeight * row->frames
                        << ", \"frames\": " << row->frames << ", \"frameHeight\": " << row->frameHeight
                        << ", \"colours\": [" << colours.joinIntoString (", ") << "]"
                        << (row->half.isEmpty() ? juce::String() : ", \"half\": " + juce::JSON::toString (row->half))
                        << (row->leftQuarter ? ", \"part\": \"left-quarter\"" : "")
                        << (row->view ? ", \"part\": \"view\"" : "")
                        << (row->opaque ? ", \"rgb\": true" : "")
                        << (row->disc ? ", \"part\": \"disc\"" : "")
                        << (row->block ? ", \"block\": [" + juce::String (row->block->getX()) + ", " +
                                             juce::String (row->block->getY()) + ", " +
                                             juce::String (row->block->getWidth()) + ", " +
                                             juce::String (row->block->getHeight()) + "]"
                                       : juce::String())
                        << "}";
        }
        juce::MemoryOutputStream zip;
        if (!builder.writeToStream (zip, nullptr))
            fail (juce::String ("could not build ") + folder + ".rsc");
        writeFile (out.getChildFile (juce::String (folder) + ".rsc"), zip.getData(), zip.getDataSize());

        // Comparing pointers is enough here, as folder is copied from the array itself. A folder
        // without rows gets "{}".
        index << (folder == folders[0] ? "" : ",\n") << "  " << juce::JSON::toString (folder) << ": {"
              << (folderIndex.isEmpty() ? "" : "\n" + folderIndex + "\n  ") << "}";
    }
    index << "\n}\n";

    if (indexPath.isNotEmpty())
    {
        const juce::File indexFile = cwd.getChildFile (indexPath);
        indexFile.getParentDirectory().createDirectory();
        // The size is in UTF-8 bytes without the terminating null, so none is written to the file.
        writeFile (indexFile, index.toRawUTF8(), index.getNumBytesAsUTF8());
    }
    return 0;
}
