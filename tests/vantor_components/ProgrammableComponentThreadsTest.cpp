#include "vantor_components/programs/ProgrammableComponent.h"
#include "vantor_core/json/JSONSerializer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

// Everything below is local to this file (the test executables are built in batches).
namespace ProgrammableComponentThreadsTestFile
{

using Vantor::ProgrammableComponent;
using Vantor::Range;
using Vantor::Variant;

// MIDI moves parameters from the audio thread while the message thread reads the program, writes
// it out and saves it as default: every value and the modified flag are single atomic stores.
TEST (ProgrammableComponentThreads, AudioThreadValueChangesWhileTheMessageThreadReads)
{
    ProgrammableComponent component ("Unit", 3);
    component.registerParameter (0, "Level", 0.2f, Range<float>{});
    component.registerParameter (1, "Drive", 0.4f, Range<float>{});
    component.registerParameter (2, "Mix", 0.6f, Range<float>{});
    component.registerMetadata ("Mode", Variant ("A"));
    component.setCurrentParametersAsDefaultValue();

    std::atomic<bool> done{ false };
    std::thread audio (
        [&]
        {
            for (int i = 0; i < 20000; ++i)
                component.setParameterValue (i % 3, static_cast<float> (i % 100) / 100.0f);
            done = true;
        });

    int reads = 0;
    while (!done || reads < 10)
    {
        const float value = component.getParameterValue (reads % 3);
        EXPECT_TRUE (value >= 0.0f && value <= 1.0f);
        Variant object (Variant::Type::Object);
        component.getProgram().toJSON (object);
        EXPECT_FALSE (Vantor::JSONSerializer::serialize (object).isEmpty());
        if (component.getProgram().isModified())
            component.getProgram().setCurrentParametersAsDefaultValue();
        ++reads;
    }
    audio.join();
    EXPECT_FLOAT_EQ (component.getParameterValue (19999 % 3), 0.99f);
}

// Listeners come and go on the message thread while the audio thread changes values and walks the
// list: every walk sees a whole list, and a listener that stays registered hears every change.
TEST (ProgrammableComponentThreads, ListenersComeAndGoWhileTheAudioThreadWalksThem)
{
    struct Counting : ProgrammableComponent::ParameterChangeListener
    {
        void onComponentParameterValueChanged (ProgrammableComponent&, int index, float) override
        {
            calls.fetch_add (1, std::memory_order_relaxed);
            if (index < 0 || index > 1)
                faults.fetch_add (1);
        }
        void onComponentMetadataValueChanged (ProgrammableComponent&, const Vantor::String&, const Variant&) override {}
        std::atomic<int> calls{ 0 };
        std::atomic<int> faults{ 0 };
    };

    ProgrammableComponent component ("Unit", 2);
    component.registerParameter (0, "Level", 0.2f, Range<float>{});
    component.registerParameter (1, "Drive", 0.4f, Range<float>{});
    Counting steady;
    Counting transient[4];
    component.addParameterChangeListener (&steady);

    const int changes = 20000;
    std::atomic<bool> done{ false };
    std::thread audio (
        [&]
        {
            for (int i = 0; i < changes; ++i)
                component.setParameterValue (i % 2, static_cast<float> (i % 100) / 100.0f);
            done = true;
        });
    for (int round = 0; !done || round < 10; ++round)
    {
        component.addParameterChangeListener (&transient[round % 4]);
        if (round % 3 == 0)
            component.removeParameterChangeListener (&transient[(round + 1) % 4]);
    }
    audio.join();

    EXPECT_EQ (steady.calls.load(), changes);
    int faults = steady.faults.load();
    for (const Counting& listener : transient)
        faults += listener.faults.load();
    EXPECT_EQ (faults, 0);
    EXPECT_GE (component.getNumParameterChangeListeners(), 1);
}

} // namespace ProgrammableComponentThreadsTestFile
