#include "vantor_components/parameters/ParametricComponent.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

// Everything below is local to this file (the test executables are built in batches).
namespace ParametricComponentThreadsTestFile
{

using Vantor::ParametricComponent;

// MIDI moves parameters on the audio thread while the message thread reads and writes them.
TEST (ParametricComponentThreads, ValuesAreStoredWithoutRaces)
{
    ParametricComponent component (4, 0.5f);
    std::atomic<bool> stop{ false };
    std::thread audio (
        [&]
        {
            for (int i = 0; i < 20000; ++i)
                component.setParameterValue (i % 4, static_cast<float> (i % 100) / 100.0f);
            stop = true;
        });
    float sum = 0.0f;
    do // at least once, even when the other thread has already finished
    {
        for (int i = 0; i < 4; ++i)
            sum += component.getParameterValue (i) + component.getParameter (i).getDefaultValue();
        component.setParameterDefaultValue (1, 0.25f);
    } while (!stop);
    audio.join();
    EXPECT_GE (sum, 0.0f);
    EXPECT_EQ (component.getParameter (1).getDefaultValue(), 0.25f);
}

} // namespace ParametricComponentThreadsTestFile
