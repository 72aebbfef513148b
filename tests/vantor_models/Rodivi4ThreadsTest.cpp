// The microphone moves on the audio thread (a MIDI-bound "X") while the message thread toggles "Phase": the
// polarity is never lost. A ThreadSanitizer suite: the cabinet's input gain and polarity are one atomic word.

#include "models/NamespacedVantorRodivi4.h"

#include "AllocationCounter.h"

#include "vantor_core/misc/AudioThread.h"
#include "vantor_dsp/cabinet/Rodivi4CabinetHandler.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace Rodivi4ThreadsTestFile
{
using Vantor::Rodivi4;
using P = Rodivi4::Parameter;

// Both statics are built once, on the first call, and destroyed in reverse order. The byte buffer
// is declared first because the reader is built from its pointer and must not outlive it.
const Vantor::Rodivi4CabinetHandler& threadsPack()
{
    static const auto bytes = []
    {
        std::ifstream file (std::string (TESSIVAR_SOURCE_DIR) + "/Source/core/resources/CabinetIRs.zip",
                            std::ios::binary);
        return std::vector<unsigned char> (std::istreambuf_iterator<char> (file), std::istreambuf_iterator<char>());
    }();
    static const Vantor::Rodivi4CabinetHandler reader (Vantor::ZipFile (bytes.data(), bytes.size()));
    return reader;
}

TEST (Rodivi4Threads, PhaseToggledWhileTheMicrophoneMovesKeepsThePolarity)
{
    Rodivi4 cabinet (threadsPack().getHandler(), 48000.0f);
    cabinet.setBlockSize (64);
    // Lets the render started by the setup finish, so the moves below start from a settled
    // cabinet.
    cabinet.waitForPendingRender();

    constexpr int toggles = 301; // odd: the phase ends inverted
    std::atomic<bool> done{ false };
    // A plain string is enough: the audio thread alone writes it, and the main thread reads it
    // after join().
    std::string fault;
    std::thread audio (
        [&]
        {
            const Vantor::AudioThread::Scope audioThread;
            std::vector<float> block (64, 0.0f);
            // At least 200 blocks run even if the toggling thread finishes first, and the loop
            // then ends at the next check of done.
            for (int b = 0; !done.load() || b < 200; ++b)
            {
                for (std::size_t i = 0; i < block.size(); ++i)
                    block[i] = 0.2f * std::sin (0.03f * static_cast<float> (b * 64 + static_cast<int> (i)));
                tessivar::test::RealtimeScope scope;
                // X alternates between 0.3 and 0.7, so every block asks for a new position, while
                // Z steps from 0.0 to 0.9 over ten blocks.
                cabinet.setParameterValue (P::x, (b % 2 == 0) ? 0.3f : 0.7f);
                cabinet.setParameterValue (P::z, static_cast<float> (b % 10) / 10.0f);
                cabinet.processMono (block.data(), block.data(), 64);
                // The counts are taken before the message is built, because the string stream may
                // allocate and would otherwise be blamed on the cabinet.
                const tessivar::test::RealtimeCounts counts = scope.counts();
                if (!counts.isClean() && fault.empty())
                {
                    std::ostringstream text;
                    text << "block " << b << ": " << counts;
                    fault = text.str();
                }
            }
        });
    for (int t = 0; t < toggles; ++t)
    {
        // Even turns invert. The last turn is t = 300, which leaves the phase at 1.
        cabinet.setParameterValue (P::phase, (t % 2 == 0) ? 1.0f : 0.0f);
        std::this_thread::yield();
    }
    done.store (true);
    audio.join();
    EXPECT_TRUE (fault.empty()) << fault;

    // Once the last move has been rendered, each core's gain carries the polarity the phase asks for.
    std::vector<float> block (64, 0.0f);
    // The audio thread has been joined, so this thread is now the only one that processes.
    for (int b = 0; b < 400; ++b)
        cabinet.processMono (block.data(), block.data(), 64);
    cabinet.waitForPendingRender();
    for (int c = 0; c < 2; ++c)
    {
        SCOPED_TRACE (c);
        const Vantor::IRCabinetProcessor& stage = cabinet.getCore (c).getCabinet().getCabinet();
        // The flag and the sign of the gain are checked separately: a move that rewrote the gain
        // without its sign would fail the second check.
        EXPECT_TRUE (stage.isPolarityInverted());
        EXPECT_LT (stage.getInputGain(), 0.0f);
    }
}

} // namespace Rodivi4ThreadsTestFile
