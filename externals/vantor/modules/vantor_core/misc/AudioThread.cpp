/*
 * Keeps one flag per thread; a Scope saves the flag, sets it, and its destructor restores it, so
 * nested scopes unwind in order.
 */
#include "vantor_core/misc/AudioThread.h"

namespace Vantor
{

namespace
{
thread_local bool insideAudioThreadScope = false;
} // namespace

AudioThread::Scope::Scope() noexcept : wasAudioThread (insideAudioThreadScope)
{
    insideAudioThreadScope = true;
}

AudioThread::Scope::~Scope()
{
    insideAudioThreadScope = wasAudioThread;
}

bool AudioThread::isCurrent() noexcept
{
    return insideAudioThreadScope;
}

} // namespace Vantor
