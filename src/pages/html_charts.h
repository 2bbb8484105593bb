// The page's charts: the species of the key records, and the daily first-high series, the ranked
// daily maxima, and the receptor map coloured by each receptor's Method 2a value. Each is one
// <figure> with its inline SVG and caption.
#pragma once

#include "pages/html_facts.h"
#include "pages/html_text.h"

namespace dv98::page {

// Figure 1: the daily first-high series.
void daily_chart(Html& h, const Facts& fx);

// Figure 2: the highest daily maxima, ranked.
void ranked_chart(Html& h, const Facts& fx);

// Figure 3: the receptor map.
void receptor_map(Html& h, const Facts& fx);

// The species of the key records (the Method 1 day's and the largest change's): a stacked
// bar of the species and a table of the record's values, the total first. Left out without key
// records.
void key_species(Html& h, const Facts& fx);

}  // namespace dv98::page
