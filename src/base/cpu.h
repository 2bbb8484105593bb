// The vector instructions this processor has: the one place where the run chooses between
// the portable and the vector forms of its hot loops.
#pragma once

namespace dv98 {

enum class VectorLevel { kPortable, kSse41, kAvx2 };

// The best level this processor runs (kPortable where the build targets no x86 processor).
VectorLevel vector_level();

// Whether `level` runs on this processor.
bool runs_here(VectorLevel level);

}  // namespace dv98
