// The page's three charts: the daily first-high series, the ranked daily maxima, and the
// receptor map coloured by each receptor's Method 2a value. Each is one <figure> with its
// inline SVG and caption.
#pragma once

#include "output/html_facts.h"
#include "output/html_text.h"

namespace dv98::page {

// Figure 1: the daily first-high series.
void daily_chart(Html& h, const Facts& fx);

// Figure 2: the highest daily maxima, ranked.
void ranked_chart(Html& h, const Facts& fx);

// Figure 3: the receptor map.
void receptor_map(Html& h, const Facts& fx);

}  // namespace dv98::page
