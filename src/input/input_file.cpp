// The reader of the input file: which passes read it (the single pass where the file is of
// the usual kind, else the counting and loading passes, in blocks on the plan's threads where
// they can be), and the checks that every pass sees the same version of the file.
#include "input/input_file.h"

#include <algorithm>
#include <memory>
#include <new>
#include <stdexcept>

#include "format/line_source.h"
#include "input/input_passes.h"
#include "input/input_source.h"

namespace dv98 {

using input_passes::count_in_blocks;
using input_passes::count_pass;
using input_passes::kMostThreads;
using input_passes::load_in_blocks;
using input_passes::load_pass;
using input_passes::SequentialOnly;
using input_passes::SlotPlan;
using input_passes::try_single_pass;

namespace {

// The plan as the passes take it: its threads within 1..kMostThreads, the one place the cap
// is applied.
LoadPlan checked(LoadPlan plan) {
  if (plan.loading == Loading::kDayRows && (plan.columns != 0 || plan.rows == nullptr)) {
    throw std::invalid_argument("the day rows plan keeps no value column and needs its sink");
  }
  plan.threads = std::clamp(plan.threads, 1U, kMostThreads);
  return plan;
}

}  // namespace

InputReader::InputReader(std::string path, LoadPlan plan)
    : InputReader(path, plan, [path] { return open_input_file(path); }) {}

InputReader::InputReader(std::string name, LoadPlan plan, OpenSource open)
    : name_(std::move(name)), plan_(checked(plan)), open_(std::move(open)) {}

InputFile& InputReader::count() {
  SlotPlan slots;
  {
    const std::unique_ptr<InputSource> src = open_();
    stamp_ = src->stamp();
    one_pass_ = try_single_pass(*src, name_, plan_, in_);
    src->expect(stamp_, name_);
  }
  if (!one_pass_) {
    // On the plan's threads where the input is a file of some size; an end-of-file byte
    // after the header, or buffers that cannot be had, send it to the sequential counting.
    bool counted = false;
    if (plan_.threads > 1) {
      in_ = InputFile{};
      slots = {};
      const std::unique_ptr<InputSource> src = open_();
      src->expect(stamp_, name_);
      if (src->size() > 0) {
        try {
          LineSource lines = src->lines();
          count_in_blocks(*src, lines, name_, in_, slots, src->ends_open(), plan_.threads);
          counted = true;
          in_blocks_ = true;
        } catch (const SequentialOnly&) {
        } catch (const std::bad_alloc&) {
          // The blocks' buffers could not be had: the sequential counting needs fewer.
        }
      }
      src->expect(stamp_, name_);
    }
    if (!counted) {
      in_ = InputFile{};
      slots = {};
      const std::unique_ptr<InputSource> src = open_();
      src->expect(stamp_, name_);
      LineSource lines = src->lines();
      count_pass(lines, name_, in_, slots, src->ends_open());
      src->expect(stamp_, name_);
    }
  }
  next_slot_ = std::move(slots.next_slot);
  position_ = std::move(slots.position);
  counted_ = true;
  loaded_ = one_pass_;
  return in_;
}

InputFile& InputReader::load() {
  if (!counted_) count();
  if (loaded_) return in_;
  SlotPlan slots{std::move(next_slot_), std::move(position_)};
  const std::unique_ptr<InputSource> src = open_();
  src->expect(stamp_, name_);
  LineSource lines = src->lines();
  if (in_blocks_) {
    load_in_blocks(*src, lines, name_, in_, plan_, slots, plan_.threads);
  } else {
    load_pass(lines, name_, in_, plan_, slots);
  }
  src->expect(stamp_, name_);
  loaded_ = true;
  return in_;
}

std::map<std::int32_t, YearInvalid> InputReader::invalid_by_year() {
  std::map<std::int32_t, YearInvalid> out;
  if (in_.count_warnings.total == 0 && in_.load_warnings.total == 0) return out;
  const std::unique_ptr<InputSource> src = open_();
  src->expect(stamp_, name_);
  LineSource lines = src->lines();
  input_passes::invalid_by_year_pass(lines, name_, in_.header.nrecpt, out);
  src->expect(stamp_, name_);
  return out;
}

}  // namespace dv98
