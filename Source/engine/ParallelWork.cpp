#include "engine/ParallelWork.h"

struct ParallelWork::Helpers::Registry
{
    std::mutex lock;
    std::weak_ptr<Helpers> held;
};

ParallelWork::Helpers::Registry& ParallelWork::Helpers::registry()
{
    // Never destroyed: a static destructor would run at unload or exit, and
    // nothing there may wait on threads or free what a live lease still uses.
    static auto* const r = new Registry();
    return *r;
}

ParallelWork::Lease::Lease() : helpers (Helpers::acquire()) {}
ParallelWork::Lease::~Lease() = default;

std::shared_ptr<ParallelWork::Helpers> ParallelWork::Helpers::acquire()
{
    auto& r = registry();
    const std::lock_guard<std::mutex> hold (r.lock);

    auto pool = r.held.lock();

    if (pool == nullptr)
    {
        pool = std::make_shared<Helpers>();
        r.held = pool;
    }

    return pool;
}

std::shared_ptr<ParallelWork::Helpers> ParallelWork::Helpers::forRun()
{
    {
        auto& r = registry();
        const std::lock_guard<std::mutex> hold (r.lock);

        if (auto pool = r.held.lock())
            return pool;
    }

    return std::make_shared<Helpers>();
}

ParallelWork::Helpers::~Helpers()
{
    {
        const std::lock_guard<std::mutex> hold (lock);
        quitting = true;
    }

    wake.notify_all();

    for (auto& thread : threads)
        thread.join();
}

bool ParallelWork::Helpers::offer (int count, Job job, void* context)
{
    {
        const std::lock_guard<std::mutex> hold (lock);

        if (busy)
            return false;

        try
        {
            // A new helper looks for work from the run about to be offered on.
            while ((int) threads.size() < std::min (count, maxHelpers))
                threads.emplace_back ([this, before = generation] { serve (before); });
        }
        catch (const std::system_error&) {} // fewer helpers: the rest still pull the work
        catch (const std::bad_alloc&) {}

        if (threads.empty())
            return false;

        busy = true;
        current = job;
        currentContext = context;
        seats = std::min (count, (int) threads.size());
        ++generation;
    }

    wake.notify_all();
    return true;
}

void ParallelWork::Helpers::close()
{
    std::unique_lock<std::mutex> hold (lock);
    seats = 0;
    finished.wait (hold, [this] { return running == 0; });
    busy = false;
}

void ParallelWork::Helpers::serve (juce::uint64 seen)
{
    // Named so that profilers, debuggers and the hosting tests can tell them apart.
    juce::Thread::setCurrentThreadName ("Dalko helper");

    std::unique_lock<std::mutex> hold (lock);

    for (;;)
    {
        wake.wait (hold, [&] { return quitting || generation != seen; });

        if (quitting)
            return;

        seen = generation;

        if (seats == 0)
            continue;

        --seats;
        ++running;
        const auto job = current;
        auto* const context = currentContext;
        hold.unlock();

        job (context);

        hold.lock();

        if (--running == 0)
            finished.notify_all();
    }
}
