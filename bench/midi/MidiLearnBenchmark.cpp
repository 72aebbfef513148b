#include "vantor_components/midi/MidiLearnHandler.h"
#include "vantor_components/programs/Program.h"
#include "vantor_core/json/JSONParser.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{
/** A handler with a realistic table load: eight parameters on CC 20..27 in the global tables, two
    of them also bound per preset, and a special function on a program change. */
Vantor::Program makePrototype()
{
    Vantor::Program prototype ("Default", 8, Vantor::String());
    const Vantor::Range<float> unit{ 0.0f, 1.0f, Vantor::linearScale, 0.0f, 0.0f, true, true };
    for (int i = 0; i < 8; ++i)
        prototype.registerParameter (i, ("P" + std::to_string (i)).c_str(), 0.5f, unit, "", false, 1);
    return prototype;
}

struct LoadedHandler
{
    LoadedHandler() : handler (makePrototype(), Vantor::File(), "MIDI Bindings")
    {

        std::string global = "{ \"CC\" : [ ";
        for (int i = 0; i < 8; ++i)
            global += std::string (i > 0 ? ", " : "") + "{ \"" + std::to_string (20 + i) + "\" : \"P" +
                      std::to_string (i) + "\", \"Min\" : 0.1, \"Max\" : 0.9 }";
        global += " ], \"PC\" : [ { \"3\" : \"Preset - Next\", \"Min\" : 0, \"Max\" : 1 } ] }";
        Vantor::Variant value;
        Vantor::JSONParser::parse (global.c_str(), value);
        handler.importBindingsFromJSON (value, false);
        Vantor::JSONParser::parse ("{ \"CC\" : [ { \"20\" : \"P1\", \"Min\" : 0, \"Max\" : 1 }, "
                                   "{ \"20\" : \"P2\", \"Min\" : 1, \"Max\" : 0 } ] }",
                                   value);
        handler.importBindingsFromJSON (value, true);
    }

    Vantor::MidiLearnHandler handler;
};

/** One controller message through the lookups and the value mapping, as the audio thread does it
    before handing the values to the parameters. */
void controllerLookupAndMapping (benchmark::State& state)
{
    LoadedHandler loaded;
    float values[8] = {};
    int number = 18;
    for (auto _ : state)
    {
        const auto n = static_cast<std::uint8_t> (number);
        number = number == 29 ? 18 : number + 1;
        Vantor::MidiLearnHandler::Reader reader (loaded.handler);
        if (reader.hasCCBinding (n))
            for (const Vantor::MidiBinding& binding : reader.getCCBindings (n))
                values[binding.target & 7] = binding.mapControllerValue (64.0f / 127.0f);
        benchmark::DoNotOptimize (values);
    }
    state.SetItemsProcessed (state.iterations());
}
BENCHMARK (controllerLookupAndMapping);
} // namespace
