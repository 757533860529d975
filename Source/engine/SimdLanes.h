#pragma once

#include <atomic>
#include <cstring>

#if defined (__SSE2__)
 #include <emmintrin.h>
#endif

/** Short float and double vectors for the slicing kernels (GCC and Clang
    vector extensions, 16 bytes: SSE2 on x86-64, NEON on ARM, plain code
    elsewhere). Every operation is element-wise IEEE arithmetic, so each lane
    computes bit-for-bit what the same scalar code would: lanes run
    independent sums side by side and never split one sum.
    Any thread; no state. */
/** Kernels may have a second build for AVX2: the body is written once as a
    SIMD_LANES_BODY function and wrapped twice, once in a SIMD_LANES_AVX2
    function; useAvx2() picks one at run time (no ifunc, which sanitizers
    and some hosts cannot take). Both builds do the same IEEE operations
    and the build never contracts to FMA, so the choice cannot change a
    result. */
#if (defined (__GNUC__) || defined (__clang__)) && defined (__x86_64__)
 #define SIMD_LANES_HAS_AVX2 1
 #define SIMD_LANES_AVX2 __attribute__ ((target ("avx2")))
#else
 #define SIMD_LANES_HAS_AVX2 0
 #define SIMD_LANES_AVX2
#endif

#define SIMD_LANES_BODY inline __attribute__ ((always_inline))

namespace SimdLanes
{
    typedef float Float4 __attribute__ ((vector_size (16)));
    typedef double Double2 __attribute__ ((vector_size (16)));

    inline Float4 load (const float* p) noexcept
    {
        Float4 v;
        std::memcpy (&v, p, sizeof v);
        return v;
    }

    inline Double2 load (const double* p) noexcept
    {
        Double2 v;
        std::memcpy (&v, p, sizeof v);
        return v;
    }

    inline void store (float* p, Float4 v) noexcept { std::memcpy (p, &v, sizeof v); }
    inline void store (double* p, Double2 v) noexcept { std::memcpy (p, &v, sizeof v); }

    /** Lanes 0 and 1, widened exactly as (double) does. */
    inline Double2 lowToDoubles (Float4 v) noexcept
    {
       #if defined (__SSE2__)
        return (Double2) _mm_cvtps_pd ((__m128) v);
       #else
        return Double2 { (double) v[0], (double) v[1] };
       #endif
    }

    /** Lanes 2 and 3, widened exactly as (double) does. */
    inline Double2 highToDoubles (Float4 v) noexcept
    {
       #if defined (__SSE2__)
        return (Double2) _mm_cvtps_pd (_mm_movehl_ps ((__m128) v, (__m128) v));
       #else
        return Double2 { (double) v[2], (double) v[3] };
       #endif
    }

    /** Lets tests switch the AVX2 builds off to exercise the baseline ones. */
    inline std::atomic<bool>& avx2Allowed() noexcept
    {
        static std::atomic<bool> allowed { true };
        return allowed;
    }

    /** True when kernels should take their AVX2 build. Any thread. */
    inline bool useAvx2() noexcept
    {
       #if SIMD_LANES_HAS_AVX2
        static const bool supported = []
        {
            __builtin_cpu_init();
            return __builtin_cpu_supports ("avx2") != 0;
        }();

        return supported && avx2Allowed().load (std::memory_order_relaxed);
       #else
        return false;
       #endif
    }
}
