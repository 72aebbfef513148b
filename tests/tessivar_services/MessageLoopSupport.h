#pragma once

// The message loop, a recording action listener and a download task the test completes, for the tests of objects
// that report on JUCE's message thread. The test thread is the message thread: it holds a
// juce::ScopedJuceInitialiser_GUI and pumps the loop itself (no display is needed).

#include <juce_events/juce_events.h>

#include <chrono>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace tessivar::test
{

/** Runs the message loop in short steps until the condition holds; false when the limit came first. */
inline bool pumpUntil (const std::function<bool()>& condition,
                       std::chrono::milliseconds limit = std::chrono::seconds (10))
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }
    return true;
}

/** Runs the message loop until every message posted before the call has been delivered. */
inline bool drainMessages()
{
    auto delivered = std::make_shared<bool> (false);
    juce::MessageManager::callAsync ([delivered] { *delivered = true; });
    return pumpUntil ([delivered] { return *delivered; });
}

/** Keeps every action message it receives (on the message thread), and runs a check at each. */
class RecordingListener : public juce::ActionListener
{
public:
    void actionListenerCallback (const juce::String& message) override
    {
        messages.push_back (message);
        if (onMessage)
            onMessage (message);
    }

    std::vector<juce::String> messages;
    std::function<void (const juce::String&)> onMessage;
};

/** A download task that the test completes: its listener's finished() is called from a thread of its own once the
    go signal is given. Destroying it waits for that thread, as destroying a JUCE download task does. */
class FakeDownloadTask : public juce::URL::DownloadTask
{
public:
    ~FakeDownloadTask() override { join(); }

    void completeFromThread (juce::URL::DownloadTask::Listener& listener, bool success,
                             std::shared_future<void> go = {})
    {
        thread = std::thread (
            [this, &listener, success, go]
            {
                if (go.valid())
                    go.wait();
                listener.finished (this, success);
            });
    }

    void join()
    {
        if (thread.joinable())
            thread.join();
    }

private:
    std::thread thread;
};

} // namespace tessivar::test
