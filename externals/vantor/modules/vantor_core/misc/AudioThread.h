#pragma once

namespace Vantor
{

/** Which thread is the audio thread, as far as checks are concerned.

    The audio thread never allocates, locks or calls the system; work that would (building a
    convolver's kernel, an FFT plan) runs elsewhere and is handed over. Code that must never run
    on the audio thread asks isCurrent() in its debug checks. The block entry of the host bridge
    opens a Scope for every block, and tests open one on the thread that stands in for the audio
    thread. A Scope costs one thread-local store; nothing is allocated. */
class AudioThread
{
public:
    AudioThread() = delete;

    /** Marks the calling thread as the audio thread while it lives (scopes may nest). */
    class Scope
    {
    public:
        Scope() noexcept;
        ~Scope();
        Scope (const Scope&) = delete;
        Scope& operator= (const Scope&) = delete;

    private:
        bool wasAudioThread;
    };

    /** Whether a Scope is open on the calling thread. */
    static bool isCurrent() noexcept;
};

} // namespace Vantor
