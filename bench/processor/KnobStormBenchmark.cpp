// A storm of MIDI-bound knob events in one block: the Purple Nightmare in amp chain A (mono, 48 kHz, 128 frames, the
// six real amp models), a controller bound to one of its power-amp knobs ("Master", "Presence", "Depth", "Feedback"),
// and 0, 1, 2 or 64 events of that controller in every block, the last one alternating so that every block changes
// the knob. The blocks run on an audio thread of their own, as the player runs them (the message thread would set
// the host parameters instead); each block is timed by wall clock there and handed to the benchmark as manual time.
// Counters: "median_us" and "max_us" of the blocks; the time per block is the mean.

#include "PluginProcessor/PluginProcessor.h"

#include "vantor_components/midi/MidiLearnHandler.h"
#include "vantor_core/json/JSONParser.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
using P = TessivarParameter;

/** HOME at a fresh folder for the run, so the processor's folders and banks stay out of the user's. */
struct StormBenchmarkHome
{
    StormBenchmarkHome()
    {
        char pattern[] = "/tmp/knob-storm-bench-XXXXXX";
        if (const char* made = ::mkdtemp (pattern))
        {
            folder = made;
            ::setenv ("HOME", made, 1);
        }
    }
    ~StormBenchmarkHome()
    {
        std::error_code ignored;
        if (!folder.empty())
            std::filesystem::remove_all (folder, ignored);
    }
    std::string folder;
};

constexpr const char* knobNames[] = { "Amp 6A Master", "Amp 6A Presence", "Amp 6A Depth", "Amp 6A Feedback" };
constexpr int stormBlocks = 120;
constexpr int stormWarmUp = 20;
constexpr int stormBlockSize = 128;
constexpr double stormRate = 48000.0;

/** The processor with the Purple Nightmare in chain A and controller 20 bound to the knob; built once per knob. */
TessivarAudioProcessor& stormProcessor (int knob)
{
    static StormBenchmarkHome home;
    // Set up once and left for the process to end (see the chain benchmark).
    [[maybe_unused]] static auto* juce = new juce::ScopedJuceInitialiser_GUI();
    static std::unique_ptr<TessivarAudioProcessor> processors[std::size (knobNames)];
    auto& slot = processors[knob];
    if (slot == nullptr)
    {
        slot = std::make_unique<TessivarAudioProcessor>();
        TessivarAudioProcessor& p = *slot;
        p.getParameters()[P::ampAModel]->setValueNotifyingHost (0.99f); // amp 6
        p.getParameters()[P::mixerMode]->setValueNotifyingHost (0.0f);
        const std::string json =
            std::string ("{ \"CC\" : [ { \"20\" : \"") + knobNames[knob] + "\", \"Min\" : 0, \"Max\" : 1 } ] }";
        Vantor::Variant bindings;
        if (!Vantor::JSONParser::parse (json.c_str(), bindings).isOk() ||
            !p.getMidiLearnHandler()->importBindingsFromJSON (bindings, true).isOk() ||
            p.getMidiLearnHandler()->getCCBindings (20).getSize() != 1)
            std::abort();
        p.setPlayConfigDetails (1, 1, stormRate, stormBlockSize);
        p.prepareToPlay (stormRate, stormBlockSize);
        p.routingMode.store (0);
    }
    return *slot;
}

void BM_KnobStorm (benchmark::State& state)
{
    const int knob = static_cast<int> (state.range (0));
    const int events = static_cast<int> (state.range (1));
    TessivarAudioProcessor& p = stormProcessor (knob);

    std::vector<double> seconds;
    seconds.reserve (stormBlocks);
    std::thread audio (
        [&]
        {
            juce::AudioBuffer<float> buffer (1, stormBlockSize);
            juce::MidiBuffer midi;
            for (int block = 0; block < stormWarmUp + stormBlocks; ++block)
            {
                midi.clear();
                for (int k = 0; k < events; ++k)
                {
                    const int value = k == events - 1 ? (block % 2 != 0 ? 100 : 20) : (k * 7 + block) % 128;
                    midi.addEvent (juce::MidiMessage::controllerEvent (1, 20, value), k % stormBlockSize);
                }
                for (int i = 0; i < stormBlockSize; ++i)
                    buffer.setSample (0, i, 0.3f * std::sin (0.05f * static_cast<float> (block * stormBlockSize + i)));
                const auto start = std::chrono::steady_clock::now();
                p.processBlock (buffer, midi);
                const auto end = std::chrono::steady_clock::now();
                if (block >= stormWarmUp)
                    seconds.push_back (std::chrono::duration<double> (end - start).count());
            }
        });
    audio.join();

    std::size_t next = 0;
    for (auto _ : state)
        state.SetIterationTime (seconds[next++ % seconds.size()]);

    std::vector<double> sorted = seconds;
    std::sort (sorted.begin(), sorted.end());
    state.counters["median_us"] = 1.0e6 * sorted[sorted.size() / 2];
    state.counters["max_us"] = 1.0e6 * sorted.back();
}
} // namespace

BENCHMARK (BM_KnobStorm)
    ->ArgNames ({ "knob", "events" })
    ->ArgsProduct ({ { 0, 1, 2, 3 }, { 0, 1, 2, 64 } })
    ->Iterations (stormBlocks)
    ->UseManualTime()
    ->Unit (benchmark::kMicrosecond);
