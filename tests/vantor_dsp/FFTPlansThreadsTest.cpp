#include "vantor_dsp/fft/FFTPlans.h"
#include "vantor_dsp/fft/OouraFFTProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace FFTPlansThreadsTestFile
{

// Many threads build their first FFT objects at the same moment: the plans are made exactly once, and
// every thread then transforms on its own buffers with the shared plans.
TEST (FFTPlansThreads, ObjectsBuiltAndRunConcurrently)
{
    constexpr int numThreads = 6;
    std::atomic<int> ready{ 0 };
    std::atomic<int> failures{ 0 };
    std::vector<std::thread> threads;
    for (int t = 0; t < numThreads; ++t)
    {
        threads.emplace_back (
            [t, &ready, &failures]
            {
                ready.fetch_add (1);
                while (ready.load() < numThreads)
                    std::this_thread::yield();

                for (int round = 0; round < 20; ++round)
                {
                    const unsigned long n = 1ul << (1 + (t + round) % 12);
                    Vantor::OouraFFTProcessor fft (n);
                    std::vector<double> input (n), spectrum (n + 2);
                    for (unsigned long i = 0; i < n; ++i)
                        input[i] = std::sin (0.37 * static_cast<double> (i * (t + 1)));
                    fft.fft (input.data(), spectrum.data());
                    fft.ifft (spectrum.data());
                    for (unsigned long i = 0; i < n; ++i)
                        if (std::abs (spectrum[i] - input[i]) > 1e-12)
                            failures.fetch_add (1);
                }
            });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ (failures.load(), 0);
}

} // namespace FFTPlansThreadsTestFile
