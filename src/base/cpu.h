// The vector instructions this processor has, and the one place where the run chooses between
// the portable and the vector forms of its hot loops (choose_form).
#pragma once

#include <initializer_list>

namespace dv98 {

enum class VectorLevel { kPortable, kSse41, kAvx2 };

// The best level this processor runs (kPortable where the build targets no x86 processor).
VectorLevel vector_level();

// Whether `level` runs on this processor.
bool runs_here(VectorLevel level);

// The forms of one routine: the portable one, which every build has, and those of the vector
// levels, where the build has them (null where not).
template <class Fn>
struct VectorForms {
  Fn portable;
  Fn sse41 = nullptr;
  Fn avx2 = nullptr;

  // The form of `level`, null where the build has none.
  constexpr Fn at(VectorLevel level) const {
    return level == VectorLevel::kAvx2 ? avx2 : level == VectorLevel::kSse41 ? sse41 : portable;
  }
};

// The form a routine runs here: that of the best level this processor runs among those the
// routine has. Every routine with vector forms takes its form from here.
template <class Fn>
Fn choose_form(const VectorForms<Fn>& forms) {
  for (const VectorLevel level : {VectorLevel::kAvx2, VectorLevel::kSse41}) {
    if (level <= vector_level() && forms.at(level) != nullptr) return forms.at(level);
  }
  return forms.portable;
}

}  // namespace dv98
