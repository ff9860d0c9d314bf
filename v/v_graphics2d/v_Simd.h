#pragma once

// Whether the drawing layer's hand-written vector code is compiled: on processors with SSE2,
// unless V_PORTABLE_SIMD asks for the portable code alone (as in v_graphics2d_portable, which the
// tests build).
// Each vector path has a scalar path beside it that writes the same bits; the portable build
// compiles and tests those.

#if defined(__SSE2__) && !defined(V_PORTABLE_SIMD)
#define V_SIMD_SSE2 1
#else
#define V_SIMD_SSE2 0
#endif
