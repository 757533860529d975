#pragma once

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
/** Marks a kernel to be built twice, for AVX2 and for the baseline, with
    the choice made once at load time (GCC on x86-64 Linux; elsewhere one
    baseline build). Both builds do the same IEEE operations, and the build
    never contracts to FMA, so the choice cannot change a result. */
#if defined (__GNUC__) && ! defined (__clang__) && defined (__x86_64__) && defined (__linux__)
 #define SIMD_LANES_KERNEL __attribute__ ((target_clones ("avx2", "default")))
#else
 #define SIMD_LANES_KERNEL
#endif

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
}
