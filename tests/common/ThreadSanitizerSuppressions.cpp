// The usage-report hand-over's lock-free queue (moodycamel, header-only) orders the reuse of a block's slots with
// relaxed loads and standalone acquire and release fences, which ThreadSanitizer does not model: once a block comes
// round again it reports the next enqueue into a slot as racing with that slot's earlier dequeue. Only races inside
// the queue's producer code are left out; every other report stands.
#if defined(__SANITIZE_THREAD__)
extern "C" const char* __tsan_default_suppressions()
{
    return "race:moodycamel::ConcurrentQueue<*>::ExplicitProducer::enqueue\n"
           "race:moodycamel::ConcurrentQueue<*>::ExplicitProducer::dequeue\n";
}
#endif
