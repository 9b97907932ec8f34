/*
 * Answers, once per process through function-local statics, whether the processor has the AVX-512
 * features the vector code is built for.
 */
#include "toolkit/text/Avx512.h"

#if defined(ZELK_AVX512)

namespace Avx512 {

bool Runs() noexcept {
  static const bool Supported = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
           __builtin_cpu_supports("avx512vl");
  }();
  return Supported;
}

bool RunsVbmi() noexcept {
  // Runs() is asked first, so the processor info is already initialised before these further
  // features are checked.
  static const bool Supported = Runs() && __builtin_cpu_supports("avx512vbmi") &&
                                __builtin_cpu_supports("avx512vbmi2") &&
                                __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2") &&
                                __builtin_cpu_supports("popcnt");
  return Supported;
}

}  // namespace Avx512

#endif
