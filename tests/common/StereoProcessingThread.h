#pragma once

#include "AllocationCounter.h"

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

namespace tessivar::test
{

/** An audio thread for the thread suites: processes stereo blocks in place, the input of each block
    written by fill (block index, left, right), until finish is called and at least 200 blocks have
    run; counts what the processing did on that thread. The constructor returns once the thread
    runs. */
class StereoProcessingThread
{
public:
    using Fill = std::function<void (int, std::vector<double>&, std::vector<double>&)>;

    template <typename Processor>
    StereoProcessingThread (Processor& processor, int blockSize, Fill fill)
        : thread (
              [this, &processor, blockSize, fill = std::move (fill)]
              {
                  std::vector<double> left (static_cast<size_t> (blockSize)), right (left);
                  started = true;
                  for (int block = 0; !stop || block < 200; ++block)
                  {
                      fill (block, left, right);
                      RealtimeScope scope;
                      processor.processStereo (left.data(), right.data(), left.data(), right.data(), blockSize);
                      counts += scope.counts();
                  }
              })
    {
        while (!started)
            std::this_thread::yield();
    }

    ~StereoProcessingThread()
    {
        if (thread.joinable())
            finish();
    }

    /** Stops and joins the thread; what the processing did on it. */
    RealtimeCounts finish()
    {
        stop = true;
        thread.join();
        return counts;
    }

private:
    std::atomic<bool> started{ false }, stop{ false };
    RealtimeCounts counts;
    std::thread thread;
};

} // namespace tessivar::test
