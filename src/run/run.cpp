// The run from start to end, phase by phase: options, the input's header and count, the
// loading, the tables, the three 98th-percentile methods and the files they fill. The run
// decides once what the loading keeps and where the statistics take the analysed values
// from; every later phase asks that one source.
//
// Names kept from the program's design, which its files and messages still use:
//   ispec       the analysed value column (1 total, 2..7 SO4, NO3, OC, EC, PMC, PMF):
//               Species::number()
//   hdrname     the output file-name prefix (header line 1)
//   nrecpt      the receptor count of the input's header
//   maxrec      the records in the input (every line after the 5 header lines)
//   maxrecpt    the receptors met with a number in 1..nrecpt: the tables' positions
//   mdays       the day positions of every receptor: records in the tables / maxrecpt
//   days, np    mdays as a 32-bit real, and 0.98 * days truncated (the 32-bit product)
//   jnth        mdays - np: the rank (1-based) of the 98th percentile
//   dv98_m1     Method 1: the jnth-highest daily maximum; irecpt98_m1, iday98_m1 and
//               iyear98_m1 its receptor number, day and year
//   ndays_max_ge_thr, ndays_max_ge_1
//               the days whose maximum reaches the threshold, and 1.0
//   dv98_m2a    Method 2a: the largest rank-jnth value of any receptor; dvmax the largest
//               rank-1 value; ndays_ge_thr_m2a, ndays_ge_1_m2a the distinct days among
//               ranks jnth..mdays that reach the threshold, and 1.0
//   dv98_m2b    Method 2b: the largest interpolated 98th percentile; by receptor,
//               dv_max98_by_rec between dv_98high and dv_98low, with idv_max98_rec the
//               receptor number and idv_max98_day1s / year1s, idv_max98_day2s / year2s
//               the days and years of the two bracketing ranks
#include "run/run.h"

#include <unistd.h>

#include <algorithm>
#include <map>
#include <memory>
#include <new>

#include "base/errors.h"
#include "base/parallel.h"
#include "files/file_set.h"
#include "files/method1_file.h"
#include "files/report_file.h"
#include "files/run_lock.h"
#include "files/temporaries.h"
#include "files/writers.h"
#include "input/input_file.h"
#include "input/record_values.h"
#include "input/tables.h"
#include "pages/html_view.h"
#include "run/input_notes.h"
#include "run/loading_plan.h"
#include "run/options.h"
#include "stats/by_year.h"
#include "stats/day_rows.h"
#include "stats/methods.h"
#include "stats/run_results.h"
#include "stats/sources.h"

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
  term.line(ConsoleLine().text("CALPOST species processed= ").text(opt.species.spelling));
}

// The records the page shows species for, found once the statistics are done: the Method 1
// day's record and the largest change's, each the record of its day's maximum. Tables that
// keep every column hold them; otherwise the two records are read again from the input,
// which for the usual file is two reads at places its layout tells.
std::vector<KeyRecord> key_records(const std::string& input, const InputFile& in,
                                   const FileStamp& stamp, const Method1& m1) {
  std::vector<std::int32_t> days;
  if (m1.day98_m1 >= 0) days.push_back(m1.day98_m1);
  if (!m1.day_order.empty()) days.push_back(static_cast<std::int32_t>(m1.day_order[0]));
  std::vector<CellAt> cells;
  for (const std::int32_t d : days) {
    cells.push_back({m1.daily[static_cast<std::size_t>(d)].recpt_pos, d});
  }
  const std::vector<RecordValues> records = record_values(input, in, cells, stamp);
  std::vector<KeyRecord> out;
  for (std::size_t i = 0; i < days.size(); ++i) out.push_back({days[i], records[i]});
  return out;
}

int run_phases(Terminal& term, FileSet& files, const RunExtras& extras) {
  const RunOptions opt = read_run_options(term, extras.dir + kOptionsFile);
  StudyRow* row = extras.row;
  if (row != nullptr) {
    row->species = std::string(opt.species.code());
    row->threshold = opt.threshold;
  }

  // What the loading keeps. The QA tables show every value column; the statistics and the
  // page read only the analysed one's values by cell, which the loading gives straight away,
  // and the receptors' numbers, places and dates.
  const bool whole_tables = opt.qa();
  // The results year by year (the page's table, the study's year rows) cut the records by
  // their year: the loading keeps every record's analysed value, and the day rows are also
  // gathered year by year.
  const bool years = extras.html || extras.by_year;
  // Without the whole tables, the usual file gives the statistics' inputs while it is read.
  const unsigned threads = std::max(extras.threads, 1U);
  DayRowStats rows(opt.threshold, years, threads);
  const LoadPlan plan = run_loading_plan(opt, years, rows, threads);

  // The usual file is loaded in the same pass that counts its records; nothing of the
  // loading is shown before the run reaches it.
  const std::string input = extras.dir + kInputFile;
  InputReader reader(input, plan);
  InputFile& in = reader.count();
  Provenance provenance;
  if (extras.html) {
    provenance.version = extras.version;
    provenance.answer = opt.answer;
    provenance.input_size = reader.stamp().size;
    provenance.input_mtime = reader.stamp().mtime_s;
  }
  term.replay(in.count_warnings);
  report_eof_mark(term, input, in);
  report_short_last_line(term, input, in);

  report_input_summary(term, in, opt);

  // Each file under a temporary name until the run's end.
  open_file_set(files, in.header.hdrname, opt.species, opt.qa(), extras.html, extras.dir);
  if (row != nullptr) {
    row->name = name_prefix(in.header.hdrname);
    row->report = files.report.name();
    // At a stop the page is given up: the files the run leaves are the others.
    row->written = file_set_names(in.header.hdrname, opt.species, opt.qa(), false);
  }

  if (in.maxrec == 0) {
    term.stop_line("***Error. maxrec=0 ***");
    term.stop_reason(no_record_reason(input, in));
    return 1;
  }

  reader.load();
  term.replay(in.load_warnings);

  term.line(ConsoleLine().text("first day= ").integer(in.first_day));
  term.line(ConsoleLine().text("first receptor number= ").integer(in.first_recpt));
  term.blank_item_line();

  write_report_titles(files.report, in.header);
  write_method1_heading(files.method1);

  const Tables& tables = in.tables;
  term.line(ConsoleLine().text("maxrec= ").integer(in.maxrec));
  term.line(ConsoleLine().text("maxrecpt= ").integer(tables.maxrecpt));
  if (tables.maxrecpt == 0) {
    term.stop_line("***Error. maxrecpt=0 ***");
    term.stop_reason(no_receptor_reason(input, in));
    return 1;
  }
  report_table_warnings(term, input, in);
  term.line(ConsoleLine().text("mdays= ").integer(tables.mdays));
  // Where the statistics take the analysed values from, decided once.
  const std::unique_ptr<AnalysedValues> values = analysed_values(in, rows, opt.species.number());

  // On several threads the unranked values file is written beside the steps up to the ranked
  // files, which use none of its file: the kernel takes the writes of one file one at a time,
  // and two files written at once move more bytes. Its failure is the first reported, as on
  // one thread, where it comes first.
  const WriteThreads large{threads, extras.parts_min_bytes};
  Background unranked(threads > 1, [&] {
    if (opt.qa()) write_unranked(files.unranked, tables, large);
  });

  PercentileRank rank;
  Method1 m1;
  Ranking ranking;
  try {
    rank = percentile_rank(tables.mdays);
    term.line(ConsoleLine()
                  .text("mdays,days,np,jnth= ")
                  .integer(rank.mdays)
                  .real32(rank.days)
                  .integer(rank.np)
                  .integer(rank.jnth));

    m1 = compute_method1(*values, rank, opt.threshold, threads);
    write_method1_rows(files.method1, tables, m1);

    // The QA tables show every rank; the statistics and the page read only the top few, and
    // ranking just those is linear in the days.
    ranking = values->rank(whole_tables ? tables.mdays : statistics_depth(rank), threads);

    if (opt.qa()) {
      write_ranked(files.ranked, opt.species.spelling, tables, opt.species.number(), ranking,
                   large);
      write_top_ranks(files.top37, opt.species.spelling, tables, ranking, large);
    }
  } catch (...) {
    unranked.finish();
    throw;
  }
  unranked.finish();

  const Method2b m2b = compute_method2b(tables, ranking);

  const Method2a m2a = compute_method2a(*values, ranking, rank, opt.threshold, threads);

  if (opt.qa()) {
    write_method2a_file(files.first_high, 1, m2a.dvmax, opt.species.spelling, tables, ranking,
                        large);
    write_method2a_file(files.nth_high, rank.jnth, m2a.dv98_m2a, opt.species.spelling, tables,
                        ranking, large);
  }

  if (opt.qa()) write_percentile_file(files.p98, opt.species.spelling, m2b);

  // What only the page shows, gathered before the report's results are written, so that a
  // failure here leaves no report with results.
  std::vector<KeyRecord> keys;
  std::vector<YearResults> by_year;
  std::vector<std::vector<std::string>> year_warnings;  // of each of by_year
  // A study's year rows carry the warnings of a run on each year's cut: the year's invalid
  // characters (read again from the input where the passes met any) and what its tables
  // give, naming the lines of the whole file.
  const bool year_rows = extras.by_year && row != nullptr;
  std::map<std::int32_t, std::vector<std::string>> year_lines;  // as standard error has them
  {
    // On several threads the years' results are had beside the page's key records and the
    // writing out of the files before the page: from here on the statistics only read the
    // tables and the values, and neither of those reads any of the years' own.
    Background year_results(years && threads > 1, [&] {
      if (!years) return;
      std::map<std::int32_t, YearInvalid> invalid;
      if (year_rows) invalid = reader.invalid_by_year();
      by_year = results_by_year(tables, *values, opt.species.number(), opt.threshold, threads,
                                [&](std::int32_t year, const Tables& cut) {
                                  if (year_rows) {
                                    year_lines[year] =
                                        year_warning_lines(input, invalid[year], cut);
                                  }
                                });
    });
    if (extras.html) keys = key_records(input, in, reader.stamp(), m1);
    // The summary report's body, once every other file of the run, the page included, has
    // been written out and closed without error: a report with its results never stands
    // beside a file that failed. The report is closed last, and only then is any file of the
    // run put in place.
    finish_files_before(files, &FileSet::view);
    year_results.finish();
  }
  for (const YearResults& y : by_year) {
    std::vector<std::string>& lines = year_warnings.emplace_back();
    for (const std::string& line : year_lines[y.year]) {
      lines.push_back(without_program_name(line));
    }
  }
  const ResultsView results{.header = &in.header,
                            .species = opt.species,
                            .threshold = opt.threshold,
                            .tables = &tables,
                            .rank = &rank,
                            .m1 = &m1,
                            .ranking = &ranking,
                            .m2a = &m2a,
                            .m2b = &m2b};
  if (extras.html) {
    // The page is the same wherever the run was started from.
    write_html_view(files.view, ViewData{.results = results,
                                         .warnings = term.warning_lines_inside(extras.dir),
                                         .by_year = by_year,
                                         .key_records = std::move(keys),
                                         .provenance = std::move(provenance)});
    files.view.finish();
  }
  write_report_body(files.report, results);
  place_file_set(files, true);
  if (row != nullptr) {
    row->results = run_results(results);
    if (extras.by_year) {
      row->years = std::move(by_year);
      row->year_warning_lines = std::move(year_warnings);
    }
    if (extras.html) {
      row->page = files.view.name();
      row->written = file_set_names(in.header.hdrname, opt.species, opt.qa(), true);
    }
  }
  // "processing complete" only once every byte has reached its file.
  term.blank_item_line();
  term.text_line("processing complete");
  term.blank_item_line();
  return 0;
}

}  // namespace

int run_program(Terminal& term, const RunExtras& extras) {
  // One run at a time in a directory.
  RunLock lock;
  std::string refused;
  if (!lock.take(extras.dir, refused)) {
    term.error(refused);
    term.finish_warnings();
    return 2;
  }
  // An interrupted run leaves no temporary file: the directory keeps its earlier files.
  remove_temporaries_on_interrupt();
  FileSet files;
  files.dir_fd = lock.fd();
  int status = 0;
  // A failure after the file set was opened leaves every earlier file as it was, and says so.
  const auto kept = [&] {
    return file_set_replaces(files) ? std::string("; the earlier results were kept")
                                    : std::string();
  };
  try {
    status = run_phases(term, files, extras);
    if (status != 0) place_file_set(files, false);  // files keep what was written to them
  } catch (const RunStop& stop) {
    status = stop.status;
  } catch (const FileLayerError& e) {
    discard_file_set(files);
    term.error(e.what() + kept());
    status = 2;
  } catch (const std::bad_alloc&) {
    discard_file_set(files);
    term.error("not enough memory for the run" + kept());
    status = 2;
  }
  if (status == 2) discard_file_set(files);
  term.finish_warnings();
  return status;
}

}  // namespace dv98
