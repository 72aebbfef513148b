/*
 * Times how a MIDI controller message travels through the application object, once for controllers
 * that have bindings and once for one that has none. The application is built first: a prototype
 * program supplies sixteen parameters, a bank and a learn handler are made from it, and bindings
 * are then imported as JSON text. The timed loops call onMidiMessage directly, so no audio block
 * is processed.
 */
#include "vantor_audio/juce_ext/AudioApplication.h"
#include "vantor_core/json/JSONParser.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{
struct Descriptor : Vantor::AudioApplicationDescriptor
{
    Descriptor() : Vantor::AudioApplicationDescriptor (false)
    {
        setName ("Tessivar");
        setVendor ("Bench");
        setVersionFromString ("2.0.2");
        // Has to agree with the sixteen parameters that makePrototype registers.
        setNumParameters (16);
    }
};

Vantor::Program makePrototype()
{
    Vantor::Program prototype ("Default", 16, Vantor::String());
    const Vantor::Range<float> unit{ 0.0f, 1.0f, Vantor::linearScale, 0.0f, 0.0f, true, true };
    for (int i = 0; i < 16; ++i)
        prototype.registerParameter (i, ("Parameter " + std::to_string (i)).c_str(), 0.5f, unit, "", false, 1);
    // The same key is given to the learn handler in BenchApplication, so the two strings must stay
    // equal.
    prototype.registerMetadata ("MIDI Bindings", Vantor::Variant());
    return prototype;
}

/** The bridge with sixteen parameters, eight of them bound to CC 20..27 (two of those per preset
    as well), no message thread running: the audio thread's view. */
class BenchApplication : public Vantor::juce_ext::AudioApplication
{
public:
    BenchApplication() : AudioApplication (descriptor)
    {
        const Vantor::Program prototype = makePrototype();
        Vantor::ProgramBank bank ("Bench", prototype, &descriptor);
        getProgramBanks().addProgramBank (bank, true);
        registerParameters (prototype);
        // Has to precede the bind calls, which reach the handler through getMidiLearnHandler().
        registerMidiLearnHandler (new Vantor::MidiLearnHandler (prototype, Vantor::File(), "MIDI Bindings"));

        // Builds one entry per controller, from { "20" : "Parameter 0", "Min" : 0.1, "Max" : 0.9 }
        // up to "27" with "Parameter 7". The names must match those registered in makePrototype.
        std::string global = "{ \"CC\" : [ ";
        for (int i = 0; i < 8; ++i)
            global += std::string (i > 0 ? ", " : "") + "{ \"" + std::to_string (20 + i) + "\" : \"Parameter " +
                      std::to_string (i) + "\", \"Min\" : 0.1, \"Max\" : 0.9 }";
        global += " ] }";
        bind (global, false);
        // The preset set binds controller 20 twice, to two parameters that the global set leaves
        // alone. Parameter 9 has Min above Max, so it runs against the controller.
        bind ("{ \"CC\" : [ { \"20\" : \"Parameter 8\", \"Min\" : 0, \"Max\" : 1 }, "
              "{ \"20\" : \"Parameter 9\", \"Min\" : 1, \"Max\" : 0 } ] }",
              true);
    }

    const Vantor::AudioApplicationDescriptor& getProperties() const override { return descriptor; }
    bool hasEditor() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    void onProcessBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}

private:
    void bind (const std::string& json, bool preset)
    {
        Vantor::Variant value;
        Vantor::JSONParser::parse (json.c_str(), value);
        getMidiLearnHandler()->importBindingsFromJSON (value, preset);
    }

    Descriptor descriptor;
};

/** One controller message from the MIDI input to the host parameters it drives (here one or two). */
void controllerMessageToParameters (benchmark::State& state)
{
    BenchApplication application;
    juce::MidiMessage messages[8];
    // Message i uses channel 1 + i, controller 20 + i and value 17 * i, so the values run from 0
    // to 119.
    for (int i = 0; i < 8; ++i)
        messages[i] = juce::MidiMessage::controllerEvent (1 + i, 20 + i, (i * 17) & 127);
    int next = 0;
    for (auto _ : state)
    {
        application.onMidiMessage (messages[next]);
        // The mask cycles through 0 to 7 and relies on the array having exactly eight messages.
        next = (next + 1) & 7;
    }
    state.SetItemsProcessed (state.iterations());
}
BENCHMARK (controllerMessageToParameters);

/** A controller message that no binding uses. */
void unboundControllerMessage (benchmark::State& state)
{
    BenchApplication application;
    // Controller 100 lies outside the bound range 20 to 27.
    const juce::MidiMessage message = juce::MidiMessage::controllerEvent (1, 100, 64);
    for (auto _ : state)
        application.onMidiMessage (message);
    state.SetItemsProcessed (state.iterations());
}
BENCHMARK (unboundControllerMessage);
} // namespace
