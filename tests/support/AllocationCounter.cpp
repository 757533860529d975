// Replaces the global allocation functions of the test binary so that a test
// can prove a code path allocates nothing.
#include "support/AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace
{
    // One counter per thread, so allocations on other threads never show up in a test's count. Its
    // constant zero initialiser needs no code at run time, so operator new can touch it at any
    // moment, even before main.
    thread_local std::size_t allocationsOnThisThread = 0;

    void* allocateOrThrow (std::size_t size)
    {
        // Counted before the attempt, so a request that fails is counted too.
        ++allocationsOnThisThread;
        // malloc may return null for zero bytes, which would look like exhaustion here; operator
        // new must return a non-null pointer, hence the one byte.
        if (void* p = std::malloc (size == 0 ? 1 : size))
            return p;
        throw std::bad_alloc();
    }

    void* allocateAlignedOrThrow (std::size_t size, std::align_val_t alignment)
    {
        ++allocationsOnThisThread;
        const auto align = static_cast<std::size_t> (alignment);
        // Rounds up to a multiple of the alignment, as C11's aligned_alloc asked: 100 bytes at
        // alignment 64 give 163 / 64 * 64 = 128, and 0 bytes give 64.
        const auto rounded = ((size == 0 ? 1 : size) + align - 1) / align * align;
        if (void* p = std::aligned_alloc (align, rounded))
            return p;
        throw std::bad_alloc();
    }
}

namespace dalko::test
{
    std::size_t threadAllocationCount() { return allocationsOnThisThread; }

    // Takes a snapshot and resets nothing, so scopes can nest. count() subtracts it from the
    // calling thread's counter, so call it on the thread that built the object.
    ScopedAllocationCounter::ScopedAllocationCounter() : startCount (allocationsOnThisThread) {}
    ScopedAllocationCounter::~ScopedAllocationCounter() = default;
    std::size_t ScopedAllocationCounter::count() const { return allocationsOnThisThread - startCount; }
}

void* operator new (std::size_t size) { return allocateOrThrow (size); }
void* operator new[] (std::size_t size) { return allocateOrThrow (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    // An exception leaving a noexcept function would end the process, so failure becomes null
    // here.
    try { return allocateOrThrow (size); } catch (...) { return nullptr; }
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocateOrThrow (size); } catch (...) { return nullptr; }
}
void* operator new (std::size_t size, std::align_val_t a) { return allocateAlignedOrThrow (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a) { return allocateAlignedOrThrow (size, a); }

// free takes blocks from both malloc and aligned_alloc, so every form of delete can share it. None
// lowers the counter: it tells allocations made, not blocks still alive.
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { std::free (p); }
