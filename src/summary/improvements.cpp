// The improvements over a baseline, from the rows alone: the rows grouped by their labels
// other than the baseline's, one baseline per group at most, and in each period the
// baseline's value minus the run's.
#include "summary/improvements.h"

#include <algorithm>
#include <map>
#include <optional>

#include "base/warnings.h"

namespace dv98 {
namespace {

// Works in two passes over the rows. The first finds the label's column and maps each group's key,
// the remaining label values, to the index of its baseline; everything that can be refused is
// refused there, before any row is changed. The second looks each run up by the same key and fills
// in its role and differences. The map holds indices into the rows, so they must keep their order
// between the passes. The two queries at the end read only the roles set here.
std::string shown(const std::string& s) { return shown_text(s, false); }

// The baseline's value minus the run's, where both have results.
Improvement improvement_of(const std::optional<RunResults>& run,
                           const std::optional<RunResults>& baseline) {
  // Starts with all three values absent, which is what a missing result returns. A positive
  // difference means the run's value is the lower: baseline 2.5 and run 1.5 give 1.0.
  Improvement out;
  if (!run || !baseline) return out;
  out.m1 = baseline->dv98_m1 - run->dv98_m1;
  out.m2a = baseline->dv98_m2a - run->dv98_m2a;
  out.m2b = baseline->dv98_m2b - run->dv98_m2b;
  return out;
}

// The group of a run: its labels without the one at `skip`.
std::vector<std::string> group_of(const StudyRow& run, std::size_t skip) {
  // The key holds values by position, without column names. With LABEL as the only column it is
  // empty, still a valid map key, so all runs form one group.
  std::vector<std::string> key;
  for (std::size_t l = 0; l < run.labels.size(); ++l) {
    if (l != skip) key.push_back(run.labels[l]);
  }
  return key;
}

// The group's labels as a message names them: area='Big Bend', ...
std::string group_text(const std::vector<std::string>& labels, std::size_t skip,
                       const StudyRow& run) {
  std::string out;
  for (std::size_t l = 0; l < labels.size() && l < run.labels.size(); ++l) {
    if (l == skip) continue;
    if (!out.empty()) out += ", ";
    out += shown(labels[l]) + "='" + shown(run.labels[l]) + "'";
  }
  return out.empty() ? "the whole study" : out;
}

}  // namespace

bool add_improvements(std::vector<StudyRow>& runs, const std::vector<std::string>& labels,
                      const BaselineChoice& choice, std::string& error) {
  const std::string named = "--baseline " + shown(choice.label) + "=" + shown(choice.value);
  const auto at = std::find(labels.begin(), labels.end(), choice.label);
  if (at == labels.end()) {
    std::string all;
    for (const std::string& l : labels) all += (all.empty() ? "" : ", ") + shown(l);
    error = named + ": '" + shown(choice.label) + "' is not a label column of the sheet (" +
            (labels.empty() ? std::string("it has none") : "its labels: " + all) + ")";
    return false;
  }
  const auto label = static_cast<std::size_t>(at - labels.begin());
  auto is_baseline = [&](const StudyRow& r) {
    // A row with too few labels is no baseline; the size test keeps the index in range.
    return label < r.labels.size() && r.labels[label] == choice.value;
  };
  // Each group's baseline.
  std::map<std::vector<std::string>, std::size_t> baseline_of;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    if (!is_baseline(runs[i])) continue;
    // emplace keeps an existing entry, so on a duplicate `it` still points at the earlier run and
    // the message can name both.
    const auto [it, fresh] = baseline_of.emplace(group_of(runs[i], label), i);
    if (!fresh) {
      error = named + ": runs '" + shown(runs[it->second].directory) + "' and '" +
              shown(runs[i].directory) + "' would both be the baseline of " +
              group_text(labels, label, runs[i]);
      return false;
    }
  }
  if (baseline_of.empty()) {
    error = named + ": no run of the sheet has '" + shown(choice.value) + "' as its " +
            shown(choice.label);
    return false;
  }
  for (StudyRow& run : runs) {
    // Reset first, so that a second call leaves no old differences and the vector always matches
    // `years` in length.
    run.improvement = Improvement{};
    run.year_improvements.assign(run.years.size(), Improvement{});
    if (is_baseline(run)) {
      run.baseline = BaselineRole::kBaseline;
      continue;
    }
    const auto it = baseline_of.find(group_of(run, label));
    if (it == baseline_of.end()) {
      run.baseline = BaselineRole::kWithoutBaseline;
      continue;
    }
    run.baseline = BaselineRole::kCompared;
    const StudyRow& base = runs[it->second];
    run.improvement = improvement_of(run.results, base.results);
    for (std::size_t k = 0; k < run.years.size(); ++k) {
      // Years are matched by number, not position, as the two runs may cover different ones: with
      // 2001 and 2002 against 2002 and 2003, only 2002 gets a difference and 2001 stays absent.
      const auto same = std::find_if(base.years.begin(), base.years.end(),
                                     [&](const auto& y) { return y.year == run.years[k].year; });
      if (same != base.years.end()) {
        run.year_improvements[k] = improvement_of(run.years[k].results, same->results);
      }
    }
  }
  return true;
}

std::size_t runs_without_baseline(const std::vector<StudyRow>& runs) {
  return static_cast<std::size_t>(std::count_if(runs.begin(), runs.end(), [](const StudyRow& r) {
    return r.baseline == BaselineRole::kWithoutBaseline;
  }));
}

bool compared_with_baseline(const std::vector<StudyRow>& runs) {
  return std::any_of(runs.begin(), runs.end(),
                     [](const StudyRow& r) { return r.baseline != BaselineRole::kNone; });
}

}  // namespace dv98
