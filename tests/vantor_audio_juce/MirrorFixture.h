#pragma once

#include "TestApplications.h"

#include <thread>
#include <utility>

namespace bridge_test
{

/** A test application on the message thread, for the tests of the parameter mirror. */
struct AudioApplicationMirror : JuceTest
{
    TestApplication application;

    /** Runs a function on a thread of its own (the audio thread, for the bridge). */
    template <typename Function>
    static void onAudioThread (Function&& function)
    {
        std::thread thread (std::forward<Function> (function));
        thread.join();
    }
};

} // namespace bridge_test
