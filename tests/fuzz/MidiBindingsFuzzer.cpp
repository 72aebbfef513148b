// Fuzzes the MIDI bindings import, the reader of user-chosen bindings files and of every preset's
// "MIDI Bindings" value: each document the JSON reader accepts is imported as preset and as global
// bindings. An import that succeeds must export a document that imports again, and the text must
// settle after one more round (numbers are written with six decimals, so the first round may round
// them).

#include "vantor_components/midi/MidiLearnHandler.h"
#include "vantor_components/programs/Program.h"
#include "vantor_core/files/File.h"
#include "vantor_core/json/JSONParser.h"
#include "vantor_core/json/JSONSerializer.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

using Vantor::JSONParser;
using Vantor::JSONSerializer;
using Vantor::MidiLearnHandler;
using Vantor::Program;
using Vantor::String;
using Vantor::Variant;

namespace
{

[[noreturn]] void fail (const char* what, const std::string& text)
{
    std::fprintf (stderr, "midi_bindings_fuzzer: %s\n%s\n", what, text.c_str());
    std::abort();
}

const Program& prototype()
{
    static const Program instance = []
    {
        Program made ("Default", 4, String());
        const Vantor::Range<float> unit{ 0.0f, 1.0f, Vantor::linearScale, 0.0f, 0.0f, true, true };
        const char* const names[] = { "Gain", "Bass", "Treble", "Level" };
        for (int i = 0; i < 4; ++i)
            made.registerParameter (i, names[i], 0.5f, unit, "", false, 1);
        made.registerMetadata ("MIDI Bindings", Variant());
        return made;
    }();
    return instance;
}

std::string exported (const MidiLearnHandler& handler, bool preset)
{
    Variant object (Variant::Type::Object);
    handler.exportBindingsToJSON (object, preset);
    return JSONSerializer::serialize (object).toStdString();
}

/** Imports the text into a fresh handler and answers its export, or nothing when the import is refused. */
bool roundTrip (const std::string& text, bool preset, std::string& result)
{
    Variant json;
    if (!JSONParser::parse (String (text.c_str()), json).isOk())
        fail ("an exported document does not parse", text);
    // No global file: the handler starts with empty tables and never writes one.
    MidiLearnHandler handler (prototype(), Vantor::File(), "MIDI Bindings");
    if (!handler.importBindingsFromJSON (json, preset).isOk())
        return false;
    result = exported (handler, preset);
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const std::string bytes (reinterpret_cast<const char*> (data), size);
    Variant json;
    if (!JSONParser::parse (String (bytes.c_str()), json).isOk())
        return 0;

    for (const bool preset : { true, false })
    {
        MidiLearnHandler handler (prototype(), Vantor::File(), "MIDI Bindings");
        if (!handler.importBindingsFromJSON (json, preset).isOk())
            continue;
        const std::string first = exported (handler, preset);
        std::string second, third;
        if (!roundTrip (first, preset, second))
        {
            // Tables left empty export no member at all, which the import refuses.
            Variant object;
            JSONParser::parse (String (first.c_str()), object);
            if (object.objectValue().contains ("CC") || object.objectValue().contains ("PC"))
                fail ("exported bindings do not import again", first);
            continue;
        }
        if (!roundTrip (second, preset, third) || second != third)
            fail ("exported bindings change on a second round trip", second + "\n" + third);
    }
    return 0;
}
