#include "vantor_components/programs/ProgrammableComponent.h"
#include "vantor_core/json/JSONSerializer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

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
