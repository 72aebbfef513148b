#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <semaphore.h>
#include <thread>
#include <vector>

namespace Vantor
{

/** The process's one render thread of the radial cabinets: it sleeps on a semaphore until an engine asks for a
    rendering, renders every engine that has a request pending, and sleeps again. It never wakes on its own.

    Engines (clients) register when they are built and deregister before their memory goes; deregistering waits for a
    rendering of that engine in progress (and only for that one), so the thread never renders an engine that is
    being destroyed. wake() may be called on any thread, the audio thread included: it is lock-free and makes at most
    one system call, a semaphore post, and none while a wake-up is already pending.

    Created on first use (the first engine in the worker mode) and never destroyed, so that engines destroyed during
    the process's exit, in whatever order, still deregister from a living worker. */
class CabinetRenderWorker
{
public:
    /** What the thread asks of an engine. */
    class Client
    {
    public:
        virtual ~Client() = default;
        /** Whether a request is waiting to be rendered; any thread, lock-free. */
        virtual bool hasPendingRender() const noexcept = 0;
        /** Renders the newest request (on the render thread). */
        virtual void renderPending() = 0;
    };

    /** The process's worker, its thread started on the first call. */
    static CabinetRenderWorker& getInstance();

    /** Registers an engine; message thread (or wherever engines are built). */
    void add (Client& client);
    /** Deregisters an engine, then waits until a rendering of it in progress ends. Not on the render thread. */
    void remove (Client& client);

    /** Asks the thread to look for pending requests now. Any thread; lock-free; at most one semaphore post. */
    void wake() noexcept;

    /** How many times the thread has woken since it started (one look over the engines each). */
    std::uint64_t getWakeCount() const noexcept { return wakeCount.load (std::memory_order_relaxed); }

    /** The name of the thread ("cabinet render"), as the system lists it. */
    static constexpr const char* threadName = "cabinet render";

    CabinetRenderWorker (const CabinetRenderWorker&) = delete;
    CabinetRenderWorker& operator= (const CabinetRenderWorker&) = delete;

private:
    CabinetRenderWorker();
    ~CabinetRenderWorker();

    void run();
    /** Renders the pending engines until none is left; returns with clientsLock held as given. */
    void renderAllPending (std::unique_lock<std::mutex>& lock);

    sem_t semaphore;
    std::atomic<bool> wakePending{ false };
    std::atomic<bool> stopping{ false };
    std::atomic<std::uint64_t> wakeCount{ 0 };

    std::mutex clientsLock;
    std::condition_variable renderFinished;
    std::vector<Client*> clients;
    Client* inFlight = nullptr;

    std::thread thread;
};

} // namespace Vantor
