#include "run/run.h"

#include <unistd.h>

#include <algorithm>
#include <new>

#include "base/errors.h"
#include "input/input_file.h"
#include "input/tables.h"
#include "output/file_set.h"
#include "output/html_view.h"
#include "output/writers.h"
#include "run/options.h"
#include "stats/day_rows.h"
#include "stats/methods.h"

namespace dv98 {
namespace {

void report_input_summary(Terminal& term, const InputFile& in, const RunOptions& opt) {
  term.blank_item_line();
  term.text_line(in.header.title1);
  term.text_line(in.header.title2);
  term.text_line(in.header.title3);
  term.blank_item_line();
  term.line(ConsoleLine().text("number of records read= ").integer(in.maxrec));
  term.line(
      ConsoleLine().text("number of receptors from CALPUFF header= ").integer(in.header.nrecpt));
  term.line(ConsoleLine().text("CALPOST species processed= ").text(opt.species));
}

void report_eof_mark(Terminal& term, const InputFile& in) {
  if (!in.content_after_mark) return;
  term.warning(std::string(kInputFile) + ": " + std::to_string(in.bytes_after_mark) +
               " bytes after the end-of-file byte 0x1A (after line " +
               std::to_string(in.lines_before_mark) + ") were ignored");
}

void report_table_warnings(Terminal& term, const Tables& t, std::int32_t nrecpt) {
  if (t.unequal) {
    std::int32_t lo = t.count(0);
    std::int32_t hi = lo;
    for (std::int32_t p = 1; p < t.maxrecpt; ++p) {
      lo = std::min(lo, t.count(p));
      hi = std::max(hi, t.count(p));
    }
    term.warning(std::string(kInputFile) + ": receptors have unequal record counts (" +
                 std::to_string(lo) + " to " + std::to_string(hi) + " records); " +
                 std::to_string(t.mdays) + " days are used for every receptor");
  }
  if (t.outside > 0) {
    term.warning(std::string(kInputFile) + ": " + std::to_string(t.outside) +
                 " records have a receptor number outside 1.." + std::to_string(nrecpt) +
                 " and are left out of the tables");
  }
}

// The results page, written after every other file is complete; a page that cannot be
// written in full is removed, so that no page stands for a failed run.
void write_view_file(const std::string& name, const ViewData& vd) {
  try {
    OutFile view;
    view.open(name);
    write_html_view(view, vd);
    view.close();
  } catch (...) {
    ::unlink(name.c_str());
    throw;
  }
}

int run_phases(Terminal& term, FileSet& files, const RunExtras& extras) {
  // Phase 1: run options.
  const RunOptions opt = read_run_options(term);

  // What the loading keeps. The QA tables and the page show every value column; the
  // statistics read only the analysed one's values by cell, which the loading gives
  // straight away.
  const bool whole_tables = opt.qa() || extras.html;
  LoadPlan plan;
  plan.columns = whole_tables ? Tables::kAllColumns : 0U;
  plan.analysed = opt.ispec;
  // Without the whole tables, the usual file gives the statistics' inputs while it is read.
  DayRowStats rows(opt.threshold);
  if (!whole_tables) plan.rows = &rows;

  // Phase 2: input header and record count (for the usual file, the loading as well, in the
  // same pass; nothing of it is shown before its phase).
  InputFile in = read_input_file(kInputFile, plan);
  term.replay(in.count_warnings);
  report_eof_mark(term, in);

  // Phase 3: input summary.
  report_input_summary(term, in, opt);

  // Phase 4: output file set.
  open_file_set(files, in.header.hdrname, opt.species, opt.qa());
  // A page left by an earlier run must not stand beside this run's files: the page exists
  // only once this run has reached its normal end.
  if (extras.html) ::unlink(html_view_name(in.header.hdrname, opt.species).c_str());

  // Phase 5: empty input.
  if (in.maxrec == 0) {
    term.text_line("***Error. maxrec=0 ***");
    return 1;
  }

  // Phase 6: loading.
  load_input_file(kInputFile, in, plan);
  term.replay(in.load_warnings);

  // Phase 7: first record.
  term.line(ConsoleLine().text("first day= ").integer(in.first_day));
  term.line(ConsoleLine().text("first receptor number= ").integer(in.first_recpt));
  term.blank_item_line();

  // Phase 8: file headings.
  write_report_titles(files.report, in.header);
  write_method1_heading(files.method1);

  // Phase 9: receptor-by-day tables.
  const Tables& tables = in.tables;
  term.line(ConsoleLine().text("maxrec= ").integer(in.maxrec));
  term.line(ConsoleLine().text("maxrecpt= ").integer(tables.maxrecpt));
  report_table_warnings(term, tables, in.header.nrecpt);
  if (tables.maxrecpt == 0) {
    term.text_line("***Error. maxrecpt=0 ***");
    return 1;
  }
  term.line(ConsoleLine().text("mdays= ").integer(tables.mdays));
  const CellView cells{&tables};
  const std::vector<double> sel = std::move(in.analysed_values);

  // Phase 10: unranked values file.
  if (opt.qa()) write_unranked(files.unranked, cells);

  // Phase 11: percentile rank.
  const PercentileRank rank = percentile_rank(tables.mdays);
  term.line(ConsoleLine()
                .text("mdays,days,np,jnth= ")
                .integer(rank.mdays)
                .real32(rank.days)
                .integer(rank.np)
                .integer(rank.jnth));

  // Phase 12: Method 1 and its daily file.
  const Method1 m1 = in.rows_given
                         ? method1_from_daily(cells, rows.take_daily(), rank, opt.threshold)
                         : compute_method1(cells, sel, rank, opt.threshold);
  write_method1_rows(files.method1, cells, m1);

  // Phase 13: Method 2a ranking. The QA tables and the page show every rank; the statistics
  // alone read only the top few, and ranking just those is linear in the days.
  const Ranking ranking =
      in.rows_given ? rows.take_ranking()
                    : rank_receptors(sel, cells, opt.ispec,
                                     whole_tables ? tables.mdays : statistics_depth(rank));

  // Phase 14: ranked values and top-ranks files.
  if (opt.qa()) {
    write_ranked(files.ranked, opt.species, cells, opt.ispec, sel, ranking);
    write_top_ranks(files.top37, opt.species, cells, sel, ranking);
  }

  // Phase 15: Method 2b.
  const Method2b m2b = compute_method2b(cells, sel, ranking);

  // Phases 16 to 18: Method 2a maximum, day counts, first-high maximum.
  Method2a m2a;
  m2a.dv98_m2a = max_at_rank(sel, ranking, rank.jnth - 1);
  if (in.rows_given) {
    count_method2a_days_by_day(cells, sel, ranking, rank, opt.threshold, rows.take_at_threshold(),
                               rows.take_at_one(), m2a);
  } else {
    count_method2a_days(cells, sel, ranking, rank, opt.threshold, m2a);
  }
  m2a.dvmax = max_at_rank(sel, ranking, 0);

  // Phase 19: Method 2a high values.
  if (opt.qa()) {
    write_method2a_file(files.first_high, 1, m2a.dvmax, opt.species, cells, sel, ranking);
    write_method2a_file(files.nth_high, rank.jnth, m2a.dv98_m2a, opt.species, cells, sel, ranking);
  }
  locate_method2a(cells, sel, ranking, rank, m2a);

  // Phase 20: 98th percentile by receptor file.
  if (opt.qa()) write_percentile_file(files.p98, opt.species, m2b);

  // Phase 21: summary report body, once every other file has been written out: a report
  // with its results never stands beside a file that failed.
  flush_all_but_report(files);
  ReportValues rv;
  rv.species = opt.species;
  rv.threshold = opt.threshold;
  rv.mdays = tables.mdays;
  rv.maxrecpt = tables.maxrecpt;
  rv.jnth = rank.jnth;
  rv.m1 = &m1;
  rv.m2a = &m2a;
  rv.m2b = &m2b;
  write_report_body(files.report, rv);
  // Phase 22: completion, only once every byte has reached its file.
  close_file_set(files);
  if (extras.html) {
    const ViewData vd{&in.header, opt.species, opt.threshold, &cells, &sel,
                      &rank,      &m1,         &ranking,      &m2a,   &m2b};
    write_view_file(html_view_name(in.header.hdrname, opt.species), vd);
  }
  term.blank_item_line();
  term.text_line("processing complete");
  term.blank_item_line();
  return 0;
}

}  // namespace

int run_program(Terminal& term, const RunExtras& extras) {
  FileSet files;
  int status = 0;
  try {
    status = run_phases(term, files, extras);
    if (status != 0) close_file_set(files);  // files keep what was written to them
  } catch (const RunStop& stop) {
    status = stop.status;
  } catch (const FileLayerError& e) {
    term.error(e.what());
    status = 2;
  } catch (const std::bad_alloc&) {
    term.error("not enough memory for the run");
    status = 2;
  }
  // Every file keeps what was written to it before the failure.
  if (status == 2) close_file_set_quietly(files);
  term.finish_warnings();
  return status;
}

}  // namespace dv98
