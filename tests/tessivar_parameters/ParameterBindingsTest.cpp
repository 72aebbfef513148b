/*
 * Checks the tables that join the processor's flat parameter indices to the indices inside each
 * effect module. tables() holds the expected pairs once, as compact runs; expectedPairs() unrolls
 * them, and the tests compare them with freshly made binders in both directions. A wrong
 * expectation is caught from a second side: the amplifier, cabinet and pedal tests build real
 * modules and compare the parameter names found at the bound indices. The cabinet binders also
 * carry metadata keys, which have a test of their own.
 */
#include "ParameterBindings/ParameterBindings.h"
#include "Parameters/MetadataKeys.h"
#include "Parameters/ParameterRegistry.h"
#include "PlaceholderAmpSlots.h"
#include "core/AmpSimulator.h"
#include "core/CabSimulator.h"
#include "models/NamespacedVantorFilteredLongPlateReverb.h"
#include "models/NamespacedVantorNoiseGate.h"
#include "vantor_dsp/delay/FilteredPingPongDelayEffect.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

namespace ParameterBindingsTestFile
{

using Vantor::ParameterBinder;
using Vantor::String;

/** Processor indices first..last onto module indices moduleFirst, moduleFirst + 1, ... */
struct Run
{
    int first;
    int last;
    // Receives first; later indices follow in step. Both ends belong to the run, so { 11, 12, 8 }
    // binds 11 to 8 and 12 to 9.
    int moduleFirst;
};

// One binder under test with its expected pairs. The name is more than a label: tests choose the
// module and the metadata count by it, so a renamed entry can drop out of a check.
struct Table
{
    const char* name;
    std::function<std::unique_ptr<ParameterBinder>()> make;
    std::vector<Run> runs;
};

// Gives the concrete binders one signature that returns the base class, which lets them share the
// std::function field of Table.
template <typename T>
std::unique_ptr<ParameterBinder> make()
{
    return std::make_unique<T>();
}

// Gaps between runs are module parameters without a processor index: Delay goes from 9 -> 4 to 10
// -> 6, so module index 5 stays unbound. Overdrive, Fuzz and the AmpSim tables address the same
// amplifier module and split its indices: 0-1 and 6-12, 2-3 and 13-20, 4-5 and 21-107. The A and B
// tables reach the same module indices from different processor indices.
const std::vector<Table>& tables()
{
    // Built on first use and kept until exit, so the returned reference stays valid.
    static const std::vector<Table> all = {
        { "Tuner", make<TunerParameterBindings>, { { 1, 1, 0 } } },
        { "NoiseGate", make<NoiseGateParameterBindings>, { { 2, 2, 0 }, { 3, 3, 1 } } },
        { "Delay", make<DelayParameterBindings>, { { 5, 9, 0 }, { 10, 10, 6 }, { 11, 12, 8 }, { 13, 14, 11 } } },
        { "Reverb", make<ReverbParameterBindings>, { { 16, 16, 0 }, { 17, 18, 2 }, { 19, 19, 9 }, { 20, 23, 11 } } },
        { "Overdrive", make<OverdriveParameterBindings>, { { 25, 26, 0 }, { 31, 37, 6 } } },
        { "AmpSimA", make<AmpSimAParameterBindings>, { { 27, 28, 4 }, { 38, 124, 21 } } },
        { "AmpSimB", make<AmpSimBParameterBindings>, { { 29, 30, 4 }, { 125, 211, 21 } } },
        { "CabSimA",
          make<CabSimAParameterBindings>,
          { { 212, 213, 0 }, { 237, 243, 2 }, { 251, 252, 9 }, { 255, 264, 11 }, { 275, 275, 21 } } },
        { "CabSimB",
          make<CabSimBParameterBindings>,
          { { 214, 215, 0 }, { 244, 250, 2 }, { 253, 254, 9 }, { 265, 274, 11 }, { 276, 276, 21 } } },
        { "Equalizer", make<EqualizerParameterBindings>, { { 222, 234, 0 } } },
        { "Fuzz", make<FuzzParameterBindings>, { { 277, 278, 2 }, { 279, 286, 13 } } },
    };
    return all;
}

/** processor index -> module index of a table. */
std::map<int, int> expectedPairs (const Table& table)
{
    std::map<int, int> pairs;
    for (const Run& run : table.runs)
        for (int index = run.first; index <= run.last; ++index)
            pairs[index] = run.moduleFirst + (index - run.first);
    return pairs;
}

TEST (ParameterBindings, EveryTableHoldsExactlyItsPairs)
{
    // Shared by all tables: emplace refuses an index that an earlier table has recorded, so two
    // binders cannot both claim it.
    std::map<int, std::string> owner;
    for (const Table& table : tables())
    {
        SCOPED_TRACE (table.name);
        const auto binder = table.make();
        const auto pairs = expectedPairs (table);
        EXPECT_EQ (binder->size(), static_cast<int> (pairs.size()));
        // Starts one below and ends one above the valid indices, so that out-of-range lookups are
        // checked as unbound too.
        for (int index = -1; index <= TessivarParameter::count; ++index)
        {
            const auto pair = pairs.find (index);
            if (pair == pairs.end())
            {
                EXPECT_FALSE (binder->hasForwardBinding (index)) << index;
                // The second argument comes back when there is no binding. No run yields -7, so a
                // real binding cannot pass for it.
                EXPECT_EQ (binder->getForwardBinding (index, -7), -7) << index;
                continue;
            }
            // A failed ASSERT leaves the whole test, not just this table; the lookups below mean
            // nothing without a binding.
            ASSERT_TRUE (binder->hasForwardBinding (index)) << index;
            EXPECT_EQ (binder->getForwardBinding (index), pair->second) << index;
            // The way back must lead to the same index, so no two processor indices of one table
            // may share a module index.
            ASSERT_TRUE (binder->hasReverseBinding (pair->second)) << index;
            EXPECT_EQ (binder->getReverseBinding (pair->second), index);
            EXPECT_TRUE (owner.emplace (index, table.name).second) << index << " also in " << owner[index];
        }
        const bool cabinet = std::string (table.name).rfind ("CabSim", 0) == 0;
        // Eight is the number of key pairs checked in the cabinet metadata test below.
        EXPECT_EQ (binder->sizeOfMetadata(), cabinet ? 8 : 0);
    }
    // Nothing binds the indices the routing leaves alone.
    for (int index : { 0, 4, 15, 24, 216, 221, 235, 236 })
        EXPECT_EQ (owner.count (index), 0u) << index;
}

TEST (ParameterBindings, CabinetTablesBindTheProgramKeysOntoTheCabinetSimulatorKeys)
{
    using Key = CabSimulator::Metadata;
    // One row covers both chains: two program keys that lead to the same cabinet key, each in its
    // own binder.
    struct Case
    {
        const char* keyA;
        const char* keyB;
        const String& cabinetKey;
    };
    const Case cases[] = {
        { "InternalCabinetA", "InternalCabinetB", Key::InternalCabinet },
        { "IRPathA", "IRPathB", Key::IRPath },
        { "AmpCabinetALocked", "AmpCabinetBLocked", Key::AmpLock },
        { "InternalCabinetA2", "InternalCabinetB2", Key::InternalCabinet2 },
        { "IRPathA2", "IRPathB2", Key::IRPath2 },
        { "CabsALinkDistance", "CabsBLinkDistance", Key::CabsLinkDistance },
        { "CabsALinkHPF", "CabsBLinkHPF", Key::CabsLinkHPF },
        { "CabsALinkLPF", "CabsBLinkLPF", Key::CabsLinkLPF },
    };
    CabSimAParameterBindings a;
    CabSimBParameterBindings b;
    for (const Case& c : cases)
    {
        // The explicit pair type turns both binders into base pointers; without it the two
        // elements would differ in type and no list could be deduced.
        for (auto [binder, key] : { std::pair<ParameterBinder*, const char*> (&a, c.keyA),
                                    std::pair<ParameterBinder*, const char*> (&b, c.keyB) })
        {
            SCOPED_TRACE (key);
            // A key could be bound correctly and still be unknown to programs, so it is also
            // looked up among the program's metadata defaults.
            bool registered = false;
            for (const MetadataDefault& entry : programMetadataDefaults())
                registered = registered || entry.key.toStdString() == key;
            EXPECT_TRUE (registered);
            ASSERT_TRUE (binder->hasMetadataForwardBinding (String (key)));
            EXPECT_EQ (binder->getMetadataForwardBinding (String (key)).toStdString(), c.cabinetKey.toStdString());
            ASSERT_TRUE (binder->hasMetadataReverseBinding (c.cabinetKey));
            EXPECT_EQ (binder->getMetadataReverseBinding (c.cabinetKey).toStdString(), key);
        }
    }
}

/** The module parameter a processor identifier stands for: the identifier without its chain letter. */
std::string moduleName (const std::string& identifier)
{
    // Each rule is anchored at the start and tried in turn on the result so far. "Amp 6B Feedback"
    // becomes "Amp 6 Feedback", "Cab A2 Model" becomes "Cab2 Model" and "Cab A Model" becomes "Cab
    // Model". A name that no rule matches passes through unchanged.
    static const std::vector<std::pair<std::regex, const char*>> rules = {
        { std::regex ("^Amp ([1-6])[AB] "), "Amp $1 " },
        { std::regex ("^Amp [AB] "), "Amp " },
        { std::regex ("^OD1 "), "OD " },
        { std::regex ("^Cab [AB]2 "), "Cab2 " },
        { std::regex ("^Cab [AB] "), "Cab " },
        { std::regex ("^Cabs [AB] Balance$"), "Balance" },
    };
    std::string name = identifier;
    for (const auto& [pattern, replacement] : rules)
        name = std::regex_replace (name, pattern, replacement);
    return name;
}

TEST (ParameterBindings, AmpAndCabinetIndicesReachTheModuleParametersOfTheSameName)
{
    const AmpSimulator amp (44100.0f, tessivar::test::placeholderAmpModels());
    const CabSimulator cab (44100.0f);
    for (const Table& table : tables())
    {
        const std::string name = table.name;
        const Vantor::ProgrammableComponent* module = nullptr;
        // The overdrive and fuzz parameters belong to the amplifier module, so their tables are
        // checked against it as well.
        if (name == "Overdrive" || name == "Fuzz" || name.rfind ("AmpSim", 0) == 0)
            module = &amp;
        else if (name.rfind ("CabSim", 0) == 0)
            module = &cab;
        if (module == nullptr)
            continue;
        const auto binder = table.make();
        for (const auto& pair : expectedPairs (table))
        {
            const int index = pair.first;
            // The fallback 0 lets the loop go on after a missing binding; that the binding exists
            // is asserted in EveryTableHoldsExactlyItsPairs.
            const int moduleIndex = binder->getForwardBinding (index, 0);
            const std::string identifier = parameterRegistry()[static_cast<size_t> (index)].identifier;
            EXPECT_EQ (module->getParameterName (moduleIndex).toStdString(), moduleName (identifier))
                << name << ": " << index << " -> " << moduleIndex;
        }
    }
}

TEST (ParameterBindings, PedalIndicesReachTheNamedModuleParameters)
{
    // Module parameter names at the bound indices.
    Vantor::FilteredPingPongDelayEffect<double> delay ("Filtered Ping Pong Delay", 0.01, 1000.0, 44100.0f);
    Vantor::FilteredLongPlateReverb reverb ("Long Plate Reverb", 44100.0f);
    Vantor::NoiseGate gate ("Noise Gate", 44100.0f);
    struct Case
    {
        // Held by reference, so the modules are declared ahead of the cases and outlive them.
        const Vantor::ProgrammableComponent& module;
        const char* table;
        int index;
        const char* moduleParameter;
    };
    const Case cases[] = {
        { delay, "Delay", 5, "Status" },
        { delay, "Delay", 6, "Delay Time" },
        { delay, "Delay", 7, "Delay Tempo" },
        { delay, "Delay", 8, "BPM Sync" },
        { delay, "Delay", 9, "Feedback" },
        { delay, "Delay", 10, "Wet Level" },
        { delay, "Delay", 11, "HPF Frequency" },
        { delay, "Delay", 12, "LPF Frequency" },
        { delay, "Delay", 13, "Modulation Rate" },
        { delay, "Delay", 14, "Modulation Depth" },
        { reverb, "Reverb", 16, "Status" },
        { reverb, "Reverb", 17, "Wet Level" },
        { reverb, "Reverb", 18, "Pre Delay" },
        { reverb, "Reverb", 19, "Time" },
        { reverb, "Reverb", 20, "HPF Frequency" },
        { reverb, "Reverb", 21, "LPF Frequency" },
        { reverb, "Reverb", 22, "Pre Modulation Rate" },
        { reverb, "Reverb", 23, "Pre Modulation Depth" },
        { gate, "NoiseGate", 2, "Status" },
        { gate, "NoiseGate", 3, "Threshold" },
    };
    for (const Case& c : cases)
    {
        for (const Table& table : tables())
        {
            // One side is made a std::string because == on two char pointers would compare
            // addresses.
            if (std::string (table.name) != c.table)
                continue;
            const auto binder = table.make();
            ASSERT_TRUE (binder->hasForwardBinding (c.index)) << c.index;
            EXPECT_EQ (c.module.getParameterName (binder->getForwardBinding (c.index)).toStdString(), c.moduleParameter)
                << c.index;
        }
    }
}

} // namespace ParameterBindingsTestFile
