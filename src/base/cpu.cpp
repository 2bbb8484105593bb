// What this processor runs, asked once: the vector level is looked up on the first call and
// kept, so that every routine's choice of form (choose_form) is the same for the whole run.
// Builds for other processors know only the portable level.
#include "base/cpu.h"

namespace dv98 {

bool runs_here(VectorLevel level) {
#if defined(__x86_64__) || defined(__i386__)
  switch (level) {
    case VectorLevel::kPortable:
      return true;
    case VectorLevel::kSse41:
      return __builtin_cpu_supports("sse4.1") != 0;
    case VectorLevel::kAvx2:
      return __builtin_cpu_supports("avx2") != 0;
  }
  return false;
#else
  return level == VectorLevel::kPortable;
#endif
}

VectorLevel vector_level() {
  static const VectorLevel level = runs_here(VectorLevel::kAvx2)    ? VectorLevel::kAvx2
                                   : runs_here(VectorLevel::kSse41) ? VectorLevel::kSse41
                                                                    : VectorLevel::kPortable;
  return level;
}

}  // namespace dv98
