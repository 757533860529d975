#pragma once

#include <atomic>
#include <cstddef>

namespace dalko::test
{
    /** Counts heap allocations made on the calling thread while a scope is alive.
        The test binary replaces the global operator new to feed it. */
    class ScopedAllocationCounter
    {
    public:
        ScopedAllocationCounter();
        ~ScopedAllocationCounter();

        /** Allocations made by this thread since construction. */
        std::size_t count() const;

    private:
        std::size_t startCount;
    };

    /** Allocations made by the calling thread since it started. */
    std::size_t threadAllocationCount();
}
