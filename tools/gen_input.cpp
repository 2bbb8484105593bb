// dv98_gen: writes a synthetic daily delta-deciview input file "deciview24.dat"
// (and the options file "nephel_options.txt") for exercising dv98.
//
// Every number is computed in integers (coordinates in metres, values in
// millionths of a deciview), so the output is byte-for-byte identical on every
// platform and compiler for a given set of arguments. The value of one record
// depends only on the seed, its day position and its receptor number, never on
// the order in which the records are written.

#include <cerrno>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace {

using i64 = std::int64_t;
using u64 = std::uint64_t;

// ---------------------------------------------------------------------------
// Counter-based random numbers (splitmix64 mixing of seed and keys).

u64 mix64(u64 z) {
  // Xor-shifts and multiplications both leave zero at zero, so without this addition a seed of 0
  // would mix to 0.
  z += 0x9E3779B97F4A7C15ull;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// The start state depends only on the seed and three keys, so a quantity can be drawn again
// without replaying other draws. Every call then advances the state, which makes the order and
// number of calls on one object part of the output.
class Stream {
 public:
  // Each key is xored in after the previous one has been mixed, so its position counts. Each
  // mixing step is reversible, so two streams that differ in just one key cannot start from the
  // same state.
  Stream(u64 seed, u64 a, u64 b, u64 c) : state_(mix64(mix64(mix64(mix64(seed) ^ a) ^ b) ^ c)) {}
  // Gives the same result as mix64 on the old state, while moving the state on by the increment.
  u64 next() {
    state_ += 0x9E3779B97F4A7C15ull;
    u64 z = state_;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Uniform integer in [lo, hi].
  i64 range(i64 lo, i64 hi) {
    // Needs lo <= hi. Both ends are included: range(-40, 40) has a span of 81. The full 64-bit
    // range would wrap the span to 0 and divide by zero.
    const u64 span = static_cast<u64>(hi - lo) + 1u;
    return lo + static_cast<i64>(next() % span);
  }

 private:
  u64 state_;
};

// Stream identifiers, so that every quantity has its own independent sequence.
enum : u64 {
  // These numbers are mixed into the state as the first key, so renumbering them changes the
  // generated values for a given seed.
  kDayWeather = 1,
  kDaySpecies = 2,
  kReceptor = 3,
  kRecord = 4,
};

// ---------------------------------------------------------------------------
// Calendar.

bool is_leap(i64 y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
i64 days_in_year(i64 y) { return is_leap(y) ? 366 : 365; }

// ---------------------------------------------------------------------------
// Integer trigonometry: sin of whole degrees, scaled by 10000.

constexpr int kSin[91] = {
    0,    175,  349,  523,  698,  872,  1045, 1219, 1392, 1564, 1736, 1908, 2079, 2250, 2419, 2588,
    2756, 2924, 3090, 3256, 3420, 3584, 3746, 3907, 4067, 4226, 4384, 4540, 4695, 4848, 5000, 5150,
    5299, 5446, 5592, 5736, 5878, 6018, 6157, 6293, 6428, 6561, 6691, 6820, 6947, 7071, 7193, 7314,
    7431, 7547, 7660, 7771, 7880, 7986, 8090, 8192, 8290, 8387, 8480, 8572, 8660, 8746, 8829, 8910,
    8988, 9063, 9135, 9205, 9272, 9336, 9397, 9455, 9511, 9563, 9613, 9659, 9703, 9744, 9781, 9816,
    9848, 9877, 9903, 9925, 9945, 9962, 9976, 9986, 9994, 9998, 10000};

// Folds the angle into the 0 to 90 table and restores the sign. For 210 degrees the third case
// applies and gives -kSin[30] = -5000; icos(210) looks up 300 degrees and gives -kSin[60] = -8660.
i64 isin(i64 deg) {
  deg %= 360;
  // The remainder keeps the sign of a negative angle. make_days can pass -45, which becomes 315
  // here; without this step the table index would be negative.
  if (deg < 0) deg += 360;
  if (deg <= 90) return kSin[deg];
  if (deg <= 180) return kSin[180 - deg];
  if (deg <= 270) return -kSin[deg - 180];
  return -kSin[360 - deg];
}
i64 icos(i64 deg) { return isin(deg + 90); }

// ---------------------------------------------------------------------------
// Fixed-column writing.

// Right-justified integer in a field of `width` columns; asterisks when it
// does not fit, as a Fortran I edit descriptor would print.
char* put_int(char* p, int width, i64 v) {
  // Digits are written from the right end backwards, and the end is returned whether or not the
  // value fits, so later columns keep their place. In width 6, 365 becomes three blanks and 365;
  // in width 4, 12345 becomes four asterisks.
  char* end = p + width;
  char* q = end;
  const bool neg = v < 0;
  // Negating v + 1 and adding 1 in unsigned arithmetic avoids the overflow that -v would cause for
  // the smallest 64-bit integer.
  u64 a = neg ? static_cast<u64>(-(v + 1)) + 1u : static_cast<u64>(v);
  do {
    // Tested before each digit is stored: if the field is already full and digits remain, the
    // partial number is replaced as a whole.
    if (q == p) {
      std::memset(p, '*', static_cast<std::size_t>(width));
      return end;
    }
    *--q = static_cast<char>('0' + a % 10u);
    a /= 10u;
  } while (a != 0);
  if (neg) {
    if (q == p) {
      std::memset(p, '*', static_cast<std::size_t>(width));
      return end;
    }
    *--q = '-';
  }
  while (q > p) *--q = ' ';
  return end;
}

// Right-justified real given as an integer count of 10^-decimals, printed with
// exactly `decimals` digits after the point (Fortran Fw.d).
char* put_fixed(char* p, int width, int decimals, i64 v) {
  char* end = p + width;
  char* q = end;
  const bool neg = v < 0;
  u64 a = neg ? static_cast<u64>(-(v + 1)) + 1u : static_cast<u64>(v);
  // The least room a value can take: the decimals, the point, one digit before it and a sign if
  // negative. Passing this test lets the loop for the decimals write without checking bounds.
  const int need = decimals + 2 + (neg ? 1 : 0);
  if (need > width) {
    std::memset(p, '*', static_cast<std::size_t>(width));
    return end;
  }
  for (int i = 0; i < decimals; ++i) {
    *--q = static_cast<char>('0' + a % 10u);
    a /= 10u;
  }
  *--q = '.';
  // Runs at least once, so values below one keep a leading zero: 250000 with width 10 and 6
  // decimals prints as 0.250000 after two blanks.
  do {
    if (q == p) {
      std::memset(p, '*', static_cast<std::size_t>(width));
      return end;
    }
    *--q = static_cast<char>('0' + a % 10u);
    a /= 10u;
  } while (a != 0);
  if (neg) {
    if (q == p) {
      std::memset(p, '*', static_cast<std::size_t>(width));
      return end;
    }
    *--q = '-';
  }
  while (q > p) *--q = ' ';
  return end;
}

char* put_blanks(char* p, int n) {
  std::memset(p, ' ', static_cast<std::size_t>(n));
  return p + n;
}

// Buffered binary writer; line ends are written exactly as given.
class Writer {
 public:
  // Binary mode stops the C library from translating line ends. A file that cannot be created ends
  // the program with status 1, so a constructed Writer has an open file.
  explicit Writer(const std::string& path) : path_(path), f_(std::fopen(path.c_str(), "wb")) {
    if (f_ == nullptr) {
      std::fprintf(stderr, "dv98_gen: cannot create %s: %s\n", path.c_str(), std::strerror(errno));
      std::exit(1);
    }
    buf_.resize(kSize);
  }
  // Does nothing after an explicit close(), because that leaves f_ null.
  ~Writer() { close(); }
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  // Room for at least `n` more bytes; returns the write position.
  char* reserve(std::size_t n) {
    // The caller writes at most n bytes at the returned pointer and then passes the new end to
    // commit(). The pointer must not be kept across another reserve(), which may flush and restart
    // at the front of the buffer or reallocate it.
    if (used_ + n > buf_.size()) flush();
    if (n > buf_.size()) buf_.resize(n);
    return buf_.data() + used_;
  }
  // The fill level is worked out from the pointer, so `end` must stem from the latest reserve().
  // Bytes written but not committed are overwritten by the next use.
  void commit(char* end) { used_ = static_cast<std::size_t>(end - buf_.data()); }
  void text(std::string_view s) {
    char* p = reserve(s.size());
    std::memcpy(p, s.data(), s.size());
    commit(p + s.size());
  }
  void close() {
    if (f_ == nullptr) return;
    flush();
    // The C library may hold back data until the file is closed, so a full disk can first show up
    // here and has to count as a write error.
    if (std::fclose(f_) != 0) fail();
    f_ = nullptr;
  }

 private:
  static constexpr std::size_t kSize = std::size_t{1} << 22;
  void flush() {
    // A short write is treated as failure; nothing is retried. An empty buffer skips the call.
    if (used_ != 0 && std::fwrite(buf_.data(), 1, used_, f_) != used_) fail();
    used_ = 0;
  }
  [[noreturn]] void fail() {
    std::fprintf(stderr, "dv98_gen: write error on %s: %s\n", path_.c_str(), std::strerror(errno));
    // std::exit does not destroy local objects, so a Writer in main does not try to flush again
    // after the failure.
    std::exit(1);
  }
  std::string path_;
  std::FILE* f_;
  std::vector<char> buf_;
  std::size_t used_ = 0;
};

// ---------------------------------------------------------------------------
// Command line.

enum class Mode { kPlume, kEqual, kAbove };
// Selects only the sequence of records in the file; the contents of a given day and receptor are
// the same either way.
enum class Order { kDay, kReceptor };

struct Args {
  i64 receptors = 9;
  i64 days = 365;
  i64 start_year = 2016;
  i64 start_day = 1;
  u64 seed = 1;
  Order order = Order::kDay;
  bool lf_only = false;
  Mode mode = Mode::kPlume;
  // Kept as text because it is copied unchanged to the options file. It is converted to a number
  // only in the "above" mode.
  std::string threshold = "0.5";
  std::string species = "ALL";
  std::string answer = "y";
  std::string name = "RUN1.DAT";
  std::string title[3];
  // Tells a title given as empty text, which is written as an empty line, from one not given,
  // which gets the generated default.
  bool title_set[3] = {false, false, false};
  std::string value = "0.25";
  i64 header_count = -1;  // -1: the real receptor count
  i64 spacing_m = 1500;
  std::string out = ".";
  bool write_options = true;
};

// Help that was asked for goes to stdout with status 0; after a command-line error the same text
// goes to stderr.
[[noreturn]] void usage(int status) {
  std::FILE* f = status == 0 ? stdout : stderr;
  std::fputs(
      "usage: dv98_gen --receptors N --days D [options]\n"
      "\n"
      "Writes DIR/deciview24.dat and DIR/nephel_options.txt.\n"
      "\n"
      "  --receptors N       number of receptors, numbered 1..N (default 9)\n"
      "  --days D            number of consecutive days per receptor (default 365)\n"
      "  --start-year Y      year of the first day (default 2016)\n"
      "  --start-day J       day of year of the first day (default 1)\n"
      "  --seed S            random seed, unsigned 64-bit (default 1)\n"
      "  --order day|receptor\n"
      "                      day: all receptors of day 1, then day 2, ... (default)\n"
      "                      receptor: all days of receptor 1, then receptor 2, ...\n"
      "  --lf                end lines with LF only (default CR LF)\n"
      "  --mode plume|equal|above\n"
      "                      plume: synthetic plume impacts (default)\n"
      "                      equal: all seven values of every record equal --value\n"
      "                      above: every total above the threshold\n"
      "  --value V           the value used by --mode equal (default 0.25)\n"
      "  --threshold T       threshold for the options file and --mode above (default 0.5)\n"
      "  --species CODE      species code for the options file (default ALL)\n"
      "  --answer A          QA answer for the options file (default y)\n"
      "  --no-options        do not write nephel_options.txt\n"
      "  --name TEXT         first header line (default RUN1.DAT)\n"
      "  --title1 TEXT, --title2 TEXT, --title3 TEXT\n"
      "                      header title lines (defaults describe the run)\n"
      "  --header-count M    receptor count written on header line 5 (default N)\n"
      "  --spacing M         receptor grid spacing in metres (default 1500)\n"
      "  --out DIR           output directory, created with its parents where missing\n"
      "                      (default .)\n"
      "  --help              this text\n",
      f);
  std::exit(status);
}

// Status 2 marks a bad command line, while status 1 is used for failures to create or write
// output.
[[noreturn]] void bad(const char* what, const std::string& v) {
  std::fprintf(stderr, "dv98_gen: invalid %s: '%s'\n", what, v.c_str());
  std::exit(2);
}

i64 parse_int(const char* what, const std::string& v, i64 lo, i64 hi) {
  // Empty text needs its own test: strtoll would return 0 with `end` at the terminator, which
  // looks like a valid zero.
  if (v.empty()) bad(what, v);
  // strtoll sets errno on overflow but does not clear it on success, so an old value would be
  // mistaken for an error.
  errno = 0;
  char* end = nullptr;
  const long long r = std::strtoll(v.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || r < lo || r > hi) bad(what, v);
  return static_cast<i64>(r);
}

u64 parse_u64(const char* what, const std::string& v) {
  // strtoull accepts a minus sign and wraps the result, so -1 would otherwise become the largest
  // seed.
  if (v.empty() || v[0] == '-') bad(what, v);
  errno = 0;
  char* end = nullptr;
  // Base 0 lets the prefix choose the notation: 0x10 is 16 and 010 is octal, so 8.
  const unsigned long long r = std::strtoull(v.c_str(), &end, 0);
  if (errno != 0 || *end != '\0') bad(what, v);
  return static_cast<u64>(r);
}

// Decimal text such as "0.5" or "1.25" as an exact count of millionths,
// rounded up when it has more than six decimals (so "above" stays above).
i64 parse_millionths(const char* what, const std::string& v, bool round_up) {
  std::size_t i = 0;
  i64 whole = 0;
  i64 frac = 0;
  int nfrac = 0;
  bool any = false;
  bool extra = false;
  if (i < v.size() && v[i] == '+') ++i;
  while (i < v.size() && v[i] >= '0' && v[i] <= '9') {
    whole = whole * 10 + (v[i] - '0');
    // Checked at every digit, so long input is refused before `whole` can overflow, and the later
    // multiplication by 1000000 stays in range.
    if (whole > 1000000) bad(what, v);
    any = true;
    ++i;
  }
  if (i < v.size() && v[i] == '.') {
    ++i;
    while (i < v.size() && v[i] >= '0' && v[i] <= '9') {
      // Only six decimals are stored. Further digits matter just by being non-zero: with round_up,
      // 0.1234567 gives 123457, otherwise 123456, while 0.1234560 gives 123456 both ways.
      if (nfrac < 6) {
        frac = frac * 10 + (v[i] - '0');
        ++nfrac;
      } else if (v[i] != '0') {
        extra = true;
      }
      any = true;
      ++i;
    }
  }
  // At least one digit is required on either side of the point, so ".5" and "1." pass but "." does
  // not. Leftover characters, including a leading minus, are refused.
  if (!any || i != v.size()) bad(what, v);
  // Scales short fractions up to millionths: "0.5" arrives with frac 5 and one digit and leaves
  // with 500000.
  while (nfrac < 6) {
    frac *= 10;
    ++nfrac;
  }
  i64 r = whole * 1000000 + frac;
  if (extra && round_up) ++r;
  return r;
}

Args parse_args(int argc, char** argv) {
  Args a;
  bool have_receptors = false;
  bool have_days = false;
  for (int i = 1; i < argc; ++i) {
    std::string key = argv[i];
    std::string val;
    bool has_val = false;
    if (key == "--help" || key == "-h") usage(0);
    if (key.rfind("--", 0) != 0) {
      std::fprintf(stderr, "dv98_gen: unexpected argument '%s'\n", key.c_str());
      usage(2);
    }
    // Splits at the first equals sign only, so --name=a=b sets the name to "a=b".
    const std::size_t eq = key.find('=');
    if (eq != std::string::npos) {
      val = key.substr(eq + 1);
      key.resize(eq);
      has_val = true;
    }
    // Matches an option that takes no value; a form such as --lf=1 is an error, not ignored.
    auto flag = [&](const char* name) {
      if (key != name) return false;
      if (has_val) bad(name, val);
      return true;
    };
    // Matches an option with a value, taken from after the equals sign or from the next argument.
    // In the second case it advances `i`, so the loop does not read the value as an option. A name
    // that does not match changes nothing, which lets the chain below try one after another.
    auto opt = [&](const char* name) {
      if (key != name) return false;
      if (!has_val) {
        if (i + 1 >= argc) {
          std::fprintf(stderr, "dv98_gen: %s needs a value\n", name);
          std::exit(2);
        }
        val = argv[++i];
      }
      return true;
    };
    if (flag("--lf")) {
      a.lf_only = true;
    } else if (flag("--crlf")) {
      a.lf_only = false;
    } else if (flag("--no-options")) {
      a.write_options = false;
    } else if (opt("--receptors")) {
      a.receptors = parse_int("receptor count", val, 0, 999999);
      have_receptors = true;
    } else if (opt("--days")) {
      a.days = parse_int("day count", val, 0, 100000);
      have_days = true;
    } else if (opt("--start-year")) {
      a.start_year = parse_int("start year", val, 1, 9999);
    } else if (opt("--start-day")) {
      a.start_day = parse_int("start day", val, 1, 366);
    } else if (opt("--seed")) {
      a.seed = parse_u64("seed", val);
    } else if (opt("--order")) {
      if (val == "day") {
        a.order = Order::kDay;
      } else if (val == "receptor") {
        a.order = Order::kReceptor;
      } else {
        bad("order", val);
      }
    } else if (opt("--mode")) {
      if (val == "plume") {
        a.mode = Mode::kPlume;
      } else if (val == "equal") {
        a.mode = Mode::kEqual;
      } else if (val == "above") {
        a.mode = Mode::kAbove;
      } else {
        bad("mode", val);
      }
    } else if (opt("--value")) {
      a.value = val;
    } else if (opt("--threshold")) {
      a.threshold = val;
    } else if (opt("--species")) {
      a.species = val;
    } else if (opt("--answer")) {
      a.answer = val;
    } else if (opt("--name")) {
      a.name = val;
    } else if (opt("--title1")) {
      a.title[0] = val;
      a.title_set[0] = true;
    } else if (opt("--title2")) {
      a.title[1] = val;
      a.title_set[1] = true;
    } else if (opt("--title3")) {
      a.title[2] = val;
      a.title_set[2] = true;
    } else if (opt("--header-count")) {
      a.header_count = parse_int("header count", val, 0, 999999);
    } else if (opt("--spacing")) {
      a.spacing_m = parse_int("spacing", val, 1, 100000);
    } else if (opt("--out")) {
      a.out = val;
    } else {
      std::fprintf(stderr, "dv98_gen: unknown option '%s'\n", key.c_str());
      usage(2);
    }
  }
  if (!have_receptors || !have_days) {
    std::fprintf(stderr, "dv98_gen: --receptors and --days are required\n");
    usage(2);
  }
  // Checked after the loop because --start-day may come before --start-year. Day 366 passes the
  // range test above but is refused here for a year such as 2015.
  if (a.start_day > days_in_year(a.start_year)) {
    std::fprintf(stderr, "dv98_gen: year %" PRId64 " has no day %" PRId64 "\n", a.start_year,
                 a.start_day);
    std::exit(2);
  }
  return a;
}

// ---------------------------------------------------------------------------
// The synthetic model.

constexpr i64 kOriginX = 300000;     // metres, lower-left receptor
constexpr i64 kOriginY = 4000000;    // metres
constexpr i64 kMaxValue = 99000000;  // 99 deciviews: far inside F10.6

// Fixed for the whole run and shared by all days. Positions are in metres and are printed as
// kilometres with three decimals.
struct Receptor {
  i64 x;        // metres
  i64 y;        // metres
  i64 dx;       // metres east of the source
  i64 dy;       // metres north of the source
  i64 terrain;  // per-mille factor on plume impacts
  i64 haze;     // per-mille factor on the regional background
};

// Drawn once per day and shared by all receptors, so a strong day raises every receptor under the
// plume together.
struct Day {
  i64 year;
  i64 jday;
  i64 cosw;  // plume direction (towards), scaled by 10000
  i64 sinw;
  i64 spread;  // plume half-width per metre downwind, per-mille
  i64 q;       // centre-line impact at 100 km, millionths of a deciview
  i64 bg;      // regional background, millionths of a deciview
  i64 w[6];    // species weights: SO4, NO3, OC, EC, PMC, PMF
};

// Finds the root one binary digit at a time, with `n` holding the remainder and `bit` a power of
// four. For 10: bit 4 leaves n = 6 and r = 4, then bit 1 leaves n = 1 and r = 3, the result. Zero
// skips the second loop and gives 0. The argument must not be negative.
i64 isqrt_floor(i64 n) {
  i64 r = 0;
  i64 bit = i64{1} << 62;
  while (bit > n) bit >>= 2;
  while (bit != 0) {
    if (n >= r + bit) {
      n -= r + bit;
      r = (r >> 1) + bit;
    } else {
      r >>= 1;
    }
    bit >>= 2;
  }
  return r;
}

std::vector<Receptor> make_receptors(const Args& a) {
  const i64 n = a.receptors;
  i64 side = isqrt_floor(n);
  // Rounds the root up so the square grid has room for all receptors. Ten of them get side 4 and
  // fill rows of 4, 4 and 2.
  if (side * side < n) ++side;
  if (side < 1) side = 1;
  const i64 width = (side - 1) * a.spacing_m;
  // The source stands south-west of the receptor grid, well outside it.
  const i64 sx = kOriginX + width / 2 - (70000 + width / 2);
  // The half widths cancel, so the source is at 230000, 3950000 for any grid size. Every receptor
  // is therefore at least 70000 m east and 50000 m north of it.
  const i64 sy = kOriginY + width / 2 - (50000 + width / 2);
  std::vector<Receptor> rs(static_cast<std::size_t>(n));
  for (i64 i = 0; i < n; ++i) {
    Receptor& r = rs[static_cast<std::size_t>(i)];
    r.x = kOriginX + (i % side) * a.spacing_m;
    r.y = kOriginY + (i / side) * a.spacing_m;
    r.dx = r.x - sx;
    r.dy = r.y - sy;
    // Keyed by receptor number, so a larger count leaves the factors of existing receptors alone,
    // although a new side length can move their positions.
    Stream s(a.seed, kReceptor, static_cast<u64>(i + 1), 0);
    r.terrain = s.range(850, 1200);
    r.haze = s.range(900, 1100);
  }
  return rs;
}

// Seasonal factor in per-mille: a triangle peaking in mid-winter.
i64 winter_factor(i64 jday) {
  i64 d = jday - 15;  // distance from mid-January
  if (d < 0) d = -d;
  // Takes the shorter way round the year. Day 366 is 351 days from day 15, which becomes 14, the
  // same as day 1, so both give 1254 and the factor does not jump at New Year.
  if (d > 182) d = 365 - d;
  if (d < 0) d = 0;
  return 1300 - d * 600 / 182;  // 1300 in winter down to 700 in summer
}

std::vector<Day> make_days(const Args& a) {
  std::vector<Day> ds(static_cast<std::size_t>(a.days));
  i64 year = a.start_year;
  i64 jday = a.start_day;
  for (i64 d = 0; d < a.days; ++d) {
    Day& day = ds[static_cast<std::size_t>(d)];
    day.year = year;
    day.jday = jday;
    // Keyed by position in the run, not by date: another start date keeps the same draws, and only
    // the seasonal factor differs.
    Stream s(a.seed, kDayWeather, static_cast<u64>(d + 1), 0);
    // Prevailing south-westerlies carry the plume towards the north-east,
    // where the receptors are; on the remaining days the wind is anywhere.
    i64 deg;
    if (s.range(0, 99) < 45) {
      // The sum of two equal draws favours directions near 35 degrees and reaches from -45 to 115;
      // isin and icos accept the negative ones.
      deg = 35 + s.range(-40, 40) + s.range(-40, 40);
    } else {
      deg = s.range(0, 359);
    }
    day.cosw = icos(deg);
    day.sinw = isin(deg);
    day.spread = s.range(60, 250);
    // Heavy-tailed emission/meteorology strength: P(q > x) ~ 1/x.
    const i64 u = s.range(1, 1000000);
    // Runs from 80000 (0.08 deciview) at u = 1000000 upwards. The next line shrinks the part above
    // 2500000 twentyfold: u = 10000 gives 8000000, reduced to 2775000. Very small u ends at the
    // cap of 5000000.
    i64 q = i64{80000} * 1000000 / u;
    if (q > 2500000) q = 2500000 + (q - 2500000) / 20;
    if (q > 5000000) q = 5000000;
    const i64 season = winter_factor(jday);
    // Applied after the cap, so a winter day can reach 6500000.
    day.q = q * season / 1000;
    const i64 b = s.range(0, 1000);
    // Roughly a cube, divided in stages: b = 1000 gives 25000, b = 500 only 3125, and b up to 31
    // gives 0 because the first division rounds down.
    day.bg = b * b / 1000 * b / 1000 * 25;  // mostly tiny, up to 0.025
    // A stream of its own, so the weights do not depend on how many draws the wind branch above
    // used.
    Stream sp(a.seed, kDaySpecies, static_cast<u64>(d + 1), 0);
    const i64 base[6] = {450, 250 * season / 1000, 120, 40, 50, 90};
    // Varies each weight by up to 30 percent. The added 1 keeps it above zero even if a small base
    // rounded down to nothing, as split_species divides by the sum.
    for (int k = 0; k < 6; ++k) day.w[k] = base[k] * sp.range(700, 1300) / 1000 + 1;
    if (++jday > days_in_year(year)) {
      jday = 1;
      ++year;
    }
  }
  return ds;
}

i64 plume_total(const Args& a, const Receptor& r, const Day& day, i64 d, i64 rec) {
  i64 total = 0;
  // Projects the offset from the source onto the wind direction, giving metres downwind; a
  // negative result means the receptor is upwind.
  const i64 along = (r.dx * day.cosw + r.dy * day.sinw) / 10000;
  // Upwind receptors and those less than 1000 m downwind get background only. The limit also keeps
  // the divisors below non-zero: with the smallest spread of 60, sigma is at least 60.
  if (along >= 1000) {
    const i64 cross = (-r.dx * day.sinw + r.dy * day.cosw) / 10000;
    const i64 sigma = along * day.spread / 1000;
    i64 z = cross * 1000 / sigma;  // per-mille of sigma
    // Bounds z so that its square fits in 64 bits. The result is unaffected, since g has already
    // rounded down to 0 at such distances.
    if (z > 100000000) z = 100000000;
    if (z < -100000000) z = -100000000;
    const i64 g = 1000000000000 / (1000000 + z * z);  // 1/(1+z^2), millionths
    // At one half-width off the axis z is 1000, g is 500000 and g2 is 250000, a quarter of the
    // centre-line impact.
    const i64 g2 = g * g / 1000000;                   // 1/(1+z^2)^2
    // Equals q at 100 km and half of it at 200 km.
    const i64 at = day.q * 100000 / along;            // 1/distance falloff
    total = at * g2 / 1000000 * r.terrain / 1000;
  }
  Stream s(a.seed, kRecord, static_cast<u64>(d + 1), static_cast<u64>(rec));
  total += day.bg * r.haze / 1000;
  total = total * s.range(900, 1100) / 1000 + s.range(0, 300);
  if (total > kMaxValue) total = kMaxValue;
  return total;
}

// Splits `total` millionths into six non-negative parts by the day's weights.
void split_species(i64 total, const i64 w[6], i64 out[6]) {
  i64 wsum = 0;
  for (int k = 0; k < 6; ++k) wsum += w[k];
  i64 used = 0;
  for (int k = 0; k < 6; ++k) {
    // Every share is rounded down, so the six can fall short of the total by a few units. The
    // shortfall goes to the first part: a total of 10 with equal weights gives 1 each, and the
    // first becomes 5.
    out[k] = total * w[k] / wsum;
    used += out[k];
  }
  out[0] += total - used;
}

}  // namespace

// Command-line values are checked and all receptors and days are built before anything is created
// on disk, so a rejected argument leaves no partial output.
int main(int argc, char** argv) {
  const Args a = parse_args(argc, argv);
  const char* eol = a.lf_only ? "\n" : "\r\n";
  const std::size_t eol_len = a.lf_only ? 1 : 2;
  const char* mode_name = a.mode == Mode::kPlume   ? "plume"
                          : a.mode == Mode::kEqual ? "equal"
                                                   : "above";

  i64 equal_value = 0;
  i64 above_lo = 0;
  if (a.mode == Mode::kEqual) {
    equal_value = parse_millionths("value", a.value, false);
    // The records have ten columns with six decimals, so 999.999999 is the largest value that
    // fits; 1000 would print as asterisks.
    if (equal_value >= 1000000000) bad("value", a.value);
  }
  if (a.mode == Mode::kAbove) {
    const i64 t = parse_millionths("threshold", a.threshold, true);
    // One millionth above the threshold, making every total strictly greater. A threshold of 0.5
    // gives totals from 500001 to 3000001, and the next line makes sure the upper end still fits
    // its column.
    above_lo = t + 1;
    if (above_lo + 2500000 >= 1000000000) bad("threshold", a.threshold);
  }

  const std::vector<Receptor> receptors = make_receptors(a);
  const std::vector<Day> days = make_days(a);

  std::string title[3];
  char tmp[200];
  std::snprintf(tmp, sizeof tmp,
                "Synthetic CALPUFF run: 24-hour delta-deciview, %s mode, seed %" PRIu64, mode_name,
                a.seed);
  title[0] = tmp;
  std::snprintf(tmp, sizeof tmp,
                "%" PRId64 " receptors on a %" PRId64 ".%03" PRId64
                " km grid, source to the south-west",
                a.receptors, a.spacing_m / 1000, a.spacing_m % 1000);
  title[1] = tmp;
  std::snprintf(tmp, sizeof tmp, "%" PRId64 " days from %04" PRId64 " day %" PRId64 " (dv98_gen)",
                a.days, a.start_year, a.start_day);
  title[2] = tmp;
  for (int k = 0; k < 3; ++k) {
    if (a.title_set[k]) title[k] = a.title[k];
  }

  const std::string dir = a.out.empty() ? std::string(".") : a.out;
  {
    // The output directory is made where it is missing, with its parents, as mkdir -p does.
    std::error_code ec;
    // A directory that already exists is not an error here.
    std::filesystem::create_directories(dir, ec);
    if (ec) {
      std::fprintf(stderr, "dv98_gen: cannot create the directory %s: %s\n", dir.c_str(),
                   ec.message().c_str());
      std::exit(1);
    }
  }
  {
    Writer w(dir + "/deciview24.dat");
    w.text(a.name);
    w.text(eol);
    for (const std::string& t : title) {
      w.text(t);
      w.text(eol);
    }
    char* p = w.reserve(16);
    // Any count from 0 up replaces the real one on this line only; the number of records written
    // does not change.
    p = put_int(p, 6, a.header_count >= 0 ? a.header_count : a.receptors);
    std::memcpy(p, eol, eol_len);
    w.commit(p + eol_len);

    const i64 nd = a.days;
    const i64 nr = a.receptors;
    // The order just swaps the two loops. Day and receptor are worked out again inside, so both
    // orders produce the same set of records.
    const i64 outer = a.order == Order::kDay ? nd : nr;
    const i64 inner = a.order == Order::kDay ? nr : nd;
    for (i64 o = 0; o < outer; ++o) {
      for (i64 in = 0; in < inner; ++in) {
        const i64 d = a.order == Order::kDay ? o : in;
        const i64 r = a.order == Order::kDay ? in : o;
        const Day& day = days[static_cast<std::size_t>(d)];
        const Receptor& rc = receptors[static_cast<std::size_t>(r)];
        i64 v[7];
        if (a.mode == Mode::kEqual) {
          // The total is set to the same value as the six parts, so in this mode it is not their
          // sum.
          for (i64& x : v) x = equal_value;
        } else {
          i64 total;
          if (a.mode == Mode::kPlume) {
            total = plume_total(a, rc, day, d, r + 1);
          } else {
            Stream s(a.seed, kRecord, static_cast<u64>(d + 1), static_cast<u64>(r + 1));
            total = s.range(above_lo, above_lo + 2500000);
          }
          // Parts go to v[1] to v[6]. v[0] is then summed from them and equals `total`, because
          // split_species hands out the rounding remainder.
          split_species(total, day.w, v + 1);
          v[0] = 0;
          for (int k = 1; k < 7; ++k) v[0] += v[k];
        }
        // A record takes 117 columns plus at most 2 for the line end. Widening a field must keep
        // the sum within this reservation, as the put functions do not check the buffer.
        p = w.reserve(128);
        p = put_int(p, 4, day.year);
        p = put_int(p, 6, day.jday);
        p = put_blanks(p, 3);
        p = put_int(p, 8, r + 1);
        p = put_blanks(p, 1);
        // Metres printed with three decimals read as kilometres: 300000 becomes 300.000.
        p = put_fixed(p, 10, 3, rc.x);
        p = put_fixed(p, 10, 3, rc.y);
        p = put_blanks(p, 5);
        for (i64 x : v) p = put_fixed(p, 10, 6, x);
        std::memcpy(p, eol, eol_len);
        w.commit(p + eol_len);
      }
    }
    // Closing here reports a failed write before the options file is started.
    w.close();
  }

  if (a.write_options) {
    Writer w(dir + "/nephel_options.txt");
    w.text(a.species);
    w.text(eol);
    w.text(a.threshold);
    w.text(eol);
    w.text(a.answer);
    w.text(eol);
    w.close();
  }
  return 0;
}
