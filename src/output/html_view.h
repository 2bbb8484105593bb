// A self-contained HTML page that shows the run's results: inline SVG and CSS, no scripts,
// nothing fetched from elsewhere.
#pragma once

#include <string>
#include <vector>

#include "input/input_file.h"
#include "input/tables.h"
#include "output/out_file.h"
#include "stats/methods.h"

namespace dv98 {

// Everything the page shows, as the run holds it in memory.
struct ViewData {
  const InputHeader* header = nullptr;
  std::string species;
  double threshold = 0.0;
  const Tables* tables = nullptr;  // receptor numbers, coordinates and dates
  const PercentileRank* rank = nullptr;
  const Method1* m1 = nullptr;
  const Ranking* ranking = nullptr;
  const Method2a* m2a = nullptr;
  const Method2b* m2b = nullptr;
};

// Name of the page: the output prefix, "_dv_view_", the species part and ".html".
std::string html_view_name(const std::string& hdrname, const std::string& species);

void write_html_view(OutFile& f, const ViewData& v);

}  // namespace dv98
