// The summary report: the title block and the body, every line in its fixed-column layout
// and ended by CR LF.
#include "files/report_file.h"

#include <string_view>

#include "format/fixed_write.h"

namespace dv98 {
namespace {

// Writes the report as a run of write_record calls, so the order of the calls is the order of the
// lines in the file. Each callback gets the position where its line starts, passes it from one
// put_ call to the next, and returns the position after the last field. The titles and the body
// are separate entry points on the same OutFile, with the titles called first. Nothing is
// calculated here: the figures come ready from the ResultsView.
constexpr std::string_view kRule = "-------------------------------------------------------------";

// An empty text still writes a record, which is how the blank lines are made.
void text_record(OutFile& f, std::string_view text) {
  write_record(f, [&](char* p) { return put_text(p, text); });
}

// "       at receptor", I8, " on day ", I4, "(", I4, ")"
void location_record(OutFile& f, std::int32_t recpt, std::int32_t day, std::int32_t year) {
  // Receptor 12 on day 45 of 2003 gives "at receptor      12 on day   45(2003)".
  write_record(f, [&](char* p) {
    p = put_text(p, "       at receptor");
    p = put_int(p, recpt, 8);
    p = put_text(p, " on day ");
    p = put_int(p, day, 4);
    p = put_text(p, "(");
    p = put_int(p, year, 4);
    return put_text(p, ")");
  });
}

// The second label holds 1.00 as fixed text, so ge_1 must be counted against 1.0 whatever the
// threshold is. With a threshold of 0.5, "0.5: " and "1.00:" both take five columns, which keeps
// the two counts aligned.
void day_count_records(OutFile& f, double threshold, std::int32_t ge_thr, std::int32_t ge_1) {
  write_record(f, [&](char* p) {
    p = put_text(p, "    Number of days with delta-deciview => ");
    p = put_fixed(p, threshold, 3, 1);
    p = put_text(p, ": ");
    return put_int(p, ge_thr, 4);
  });
  write_record(f, [&](char* p) {
    p = put_text(p, "    Number of days with delta-deciview => 1.00:");
    return put_int(p, ge_1, 4);
  });
}

}  // namespace

void write_report_titles(OutFile& f, const InputHeader& header) {
  text_record(f, "Title from CALPOST:");
  // The list holds pointers because a braced list of the strings themselves would copy them.
  for (const std::string* t : {&header.title1, &header.title2, &header.title3}) {
    write_record(f, [&](char* p) { return put_alpha(p, *t, 80); });
  }
  text_record(f, "");
}

void write_report_body(OutFile& f, const ResultsView& v) {
  // The view's pointers, tables and rank included, are followed without a check, so the caller
  // must have set them all.
  const Method1& m1 = *v.m1;
  const Method2a& m2a = *v.m2a;
  const Method2b& m2b = *v.m2b;
  write_record(
      f, [&](char* p) { return put_int(put_text(p, "Days processed: "), v.tables->mdays, 4); });
  write_record(f, [&](char* p) {
    return put_int(put_text(p, "Receptors processed: "), v.tables->maxrecpt, 8);
  });

  write_record(f, [&](char* p) {
    return put_alpha(put_text(p, "CALPOST species: "), v.species.spelling, 3);
  });
  write_record(f, [&](char* p) {
    p = put_text(p, "Contribution threshold (or user-specified threshold): ");
    return put_fixed(p, v.threshold, 3, 1);
  });
  text_record(f, "");
  text_record(f, "Summary of delta-deciview results:");
  text_record(f, "");
  write_record(f, [&](char* p) {
    p = put_text(p, "The largest delta-deciview change is:   ");
    p = put_fixed(p, m2a.dvmax, 7, 3);
    return put_text(p, " dv");
  });
  // These counts come from Method 1, though the maximum above them is Method 2a's.
  day_count_records(f, v.threshold, m1.ndays_max_ge_thr, m1.ndays_max_ge_1);
  text_record(f, "");
  text_record(f, "");
  text_record(f, "98th Percentile Results:");
  text_record(f, kRule);
  text_record(f, "Method 1. DAY-SPECIFIC - closest modeled value:");
  // The rank fills two columns, so rank 8 prints as "The ' 8 High'".
  write_record(f, [&](char* p) {
    p = put_text(p, "    The '");
    p = put_int(p, v.rank->jnth, 2);
    p = put_text(p, " High' value from the model is:");
    p = put_fixed(p, m1.dv98_m1, 7, 3);
    return put_text(p, " dv");
  });
  location_record(f, m1.irecpt98_m1, m1.iday98_m1, m1.iyear98_m1);
  text_record(f, "");
  text_record(f, "Method 2a. RECEPTOR-SPECIFIC - closest modeled value:");
  write_record(f, [&](char* p) {
    p = put_text(p, "    The 'High ");
    p = put_int(p, v.rank->jnth, 2);
    p = put_text(p, " High' value from the model is:");
    p = put_fixed(p, m2a.dv98_m2a, 7, 3);
    return put_text(p, " dv");
  });
  location_record(f, m2a.irecpt98_m2a, m2a.iday98_m2a, m2a.iyear98_m2a);
  day_count_records(f, v.threshold, m2a.ndays_ge_thr_m2a, m2a.ndays_ge_1_m2a);
  text_record(f, "");

  text_record(f, "Method 2b. RECEPTOR-SPECIFIC - Weighted Average at X[(n+1)p]:");
  text_record(f, "    The calculated 98th percentile value");
  write_record(f, [&](char* p) {
    p = put_text(p, "    using a weighted averaging method is:  ");
    p = put_fixed(p, m2b.dv98_m2b, 7, 3);
    return put_text(p, " dv");
  });

  // location_record does not fit here, since this result is tied to two days.
  write_record(
      f, [&](char* p) { return put_int(put_text(p, "       at receptor"), m2b.irecpt98_m2b, 8); });
  // The four-column day supplies the blank after " and": day 210 gives " and 210(".
  write_record(f, [&](char* p) {
    p = put_text(p, "       using days ");
    p = put_int(p, m2b.iday98hi_m2b, 4);
    p = put_text(p, "(");
    p = put_int(p, m2b.iyear98hi_m2b, 4);
    p = put_text(p, ")");
    p = put_text(p, " and");
    p = put_int(p, m2b.iday98lo_m2b, 4);
    p = put_text(p, "(");
    p = put_int(p, m2b.iyear98lo_m2b, 4);
    return put_text(p, ")");
  });
  text_record(f, kRule);
}

}  // namespace dv98
