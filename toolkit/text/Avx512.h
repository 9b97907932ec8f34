#pragma once

// Code built for AVX-512 (F, BW and VL) beside the SSE2 code every x86-64 processor runs: a
// function marked ZELK_AVX512_TARGET may be called only where Avx512::Runs() says so.

#include "toolkit/text/UnitScan.h"

#if defined(ZELK_SSE2) && (defined(__x86_64__) || defined(_M_X64))
#define ZELK_AVX512 1
#define ZELK_AVX512_TARGET __attribute__((target("avx512f,avx512bw,avx512vl")))
// Byte permutes too, and the bit instructions every processor that has them has.
#define ZELK_AVX512_VBMI_TARGET \
  __attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi,bmi,bmi2,popcnt")))

namespace Avx512 {

// Whether the processor has AVX-512 F, BW and VL and the system keeps their registers, asked
// once.
bool Runs() noexcept;
// Whether it has VBMI, BMI1, BMI2 and POPCNT as well, asked once: a function marked
// ZELK_AVX512_VBMI_TARGET may be called only where this says so.
bool RunsVbmi() noexcept;

}  // namespace Avx512
#endif
