#include "vantor_dsp/cabinet/CabinetRenderWorker.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <pthread.h>

namespace Vantor
{

CabinetRenderWorker& CabinetRenderWorker::getInstance()
{
    // Never destroyed: engines that other process-wide objects own may deregister during the process's exit, in any
    // order; the sleeping thread ends with the process.
    static CabinetRenderWorker* const worker = new CabinetRenderWorker();
    return *worker;
}

CabinetRenderWorker::CabinetRenderWorker()
{
    if (sem_init (&semaphore, 0, 0) != 0)
        std::abort();
    thread = std::thread ([this] { run(); });
    pthread_setname_np (thread.native_handle(), threadName);
}

CabinetRenderWorker::~CabinetRenderWorker()
{
    stopping.store (true, std::memory_order_release);
    sem_post (&semaphore);
    thread.join();
    sem_destroy (&semaphore);
}

void CabinetRenderWorker::add (Client& client)
{
    {
        const std::lock_guard lock (clientsLock);
        if (std::find (clients.begin(), clients.end(), &client) == clients.end())
            clients.push_back (&client);
    }
    // A request posted before the registration is found at once.
    wake();
}

void CabinetRenderWorker::remove (Client& client)
{
    std::unique_lock lock (clientsLock);
    clients.erase (std::remove (clients.begin(), clients.end(), &client), clients.end());
    renderFinished.wait (lock, [&] { return inFlight != &client; });
}

void CabinetRenderWorker::wake() noexcept
{
    // The exchange pairs with the thread's own: a request published before a wake that finds one pending is seen by
    // the look that follows the thread's reset.
    if (!wakePending.exchange (true, std::memory_order_acq_rel))
        sem_post (&semaphore);
}

void CabinetRenderWorker::run()
{
    for (;;)
    {
        while (sem_wait (&semaphore) != 0)
            if (errno != EINTR)
                std::abort();
        if (stopping.load (std::memory_order_acquire))
            return;
        wakePending.exchange (false, std::memory_order_acq_rel);
        wakeCount.fetch_add (1, std::memory_order_relaxed);

        std::unique_lock lock (clientsLock);
        renderAllPending (lock);
    }
}

void CabinetRenderWorker::renderAllPending (std::unique_lock<std::mutex>& lock)
{
    // Round the list from the engine after the last one rendered, until a whole round finds nothing pending, so that
    // an engine asked for again and again cannot hold back the others.
    std::size_t next = 0;
    for (std::size_t looked = 0; looked < clients.size();)
    {
        if (next >= clients.size())
            next = 0;
        Client* const client = clients[next++];
        if (!client->hasPendingRender())
        {
            ++looked;
            continue;
        }
        inFlight = client;
        lock.unlock();
        client->renderPending();
        lock.lock();
        inFlight = nullptr;
        renderFinished.notify_all();
        looked = 0; // the list may have changed while the lock was released
    }
}

} // namespace Vantor
