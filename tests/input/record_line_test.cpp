// The whole-line reader must take exactly the lines the field-by-field readers read without
// a warning and in their plain form, and give the same values. Random record lines in the
// plain form (every field width filled or not, signs, bare points, -0.0) and the same lines
// with characters changed are read both ways; both whole-line readers must agree.
#include "input/record_line.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <random>
#include <string>

#include "format/text_read.h"

namespace dv98 {
namespace {

struct Field {
  int first;  // 0-based
  int width;
  int decimals;  // -1 for an integer field
};

constexpr Field field_of(const FieldLayout& f) {
  return {f.first - 1, f.width, f.decimals == 0 ? -1 : f.decimals};
}
constexpr Field kYearField = field_of(kRecordLayout[kYear]);
constexpr Field kDayField = field_of(kRecordLayout[kDay]);
constexpr Field kRecptField = field_of(kRecordLayout[kReceptor]);
// Slot field order: the seven values, then x and y.
constexpr auto kReal = [] {
  std::array<Field, kSlotFields> real{};
  for (int k = 0; k < kSlotFields; ++k)
    real[static_cast<std::size_t>(k)] = field_of(slot_field_layout(k));
  return real;
}();

// Whether 0-based column c belongs to no field.
bool in_no_field(int c) {
  for (const FieldLayout& f : kRecordLayout) {
    if (c >= f.first - 1 && c < f.first - 1 + f.width) return false;
  }
  return true;
}

// Right-justified text of `digits` digits (some may be dropped to blanks), with a sign.
std::string plain_int(std::mt19937_64& rng, int width) {
  const int digits = static_cast<int>(rng() % static_cast<unsigned>(width + 1));
  std::string s;
  for (int i = 0; i < digits; ++i) s.push_back(static_cast<char>('0' + rng() % 10));
  if (rng() % 5 == 0 && static_cast<int>(s.size()) < width) s.insert(s.begin(), '-');
  return std::string(static_cast<std::size_t>(width) - s.size(), ' ') + s;
}

std::string plain_real(std::mt19937_64& rng, const Field& f) {
  std::string frac;
  // Mostly ordinary values; now and then all zeros, to make -0.0.
  const bool zero = rng() % 8 == 0;
  for (int i = 0; i < f.decimals; ++i)
    frac.push_back(zero ? '0' : static_cast<char>('0' + rng() % 10));
  const std::string whole = plain_int(rng, f.width - f.decimals - 1);
  return whole + "." + frac;
}

std::string plain_line(std::mt19937_64& rng) {
  std::string line(kRecordWidth, ' ');
  auto put = [&line](const Field& f, const std::string& text) {
    line.replace(static_cast<std::size_t>(f.first), text.size(), text);
  };
  put(kYearField, plain_int(rng, kYearField.width));
  put(kDayField, plain_int(rng, kDayField.width));
  put(kRecptField, plain_int(rng, kRecptField.width));
  for (const Field& f : kReal) put(f, plain_real(rng, f));
  // Columns no field reads: anything but a line break or an end-of-file byte.
  for (int c = 0; c < static_cast<int>(kRecordWidth); ++c) {
    if (!in_no_field(c)) continue;
    char ch = '\r';
    while (ch == '\r' || ch == '\n' || ch == 0x1A) ch = static_cast<char>(rng() % 256);
    line[static_cast<std::size_t>(c)] = ch;
  }
  if (rng() % 4 == 0) line += "  trailing text";
  return line;
}

// What the field-by-field readers make of the line: the values, and whether any field
// warned or is in another than its plain form.
struct Generic {
  bool plain = true;
  std::int64_t year = 0, day = 0, recpt = 0;
  double value[kSlotFields] = {};
};

// Blanks, an optional minus and digits; in a real field these come before the point, which
// stands where the decimals put it, and only digits after it.
bool plain_text(std::string_view t, const Field& f) {
  const std::size_t lead =
      f.decimals < 0 ? t.size() : t.size() - static_cast<std::size_t>(f.decimals) - 1;
  std::size_t i = 0;
  while (i < lead && t[i] == ' ') ++i;
  if (i < lead && t[i] == '-') ++i;
  for (; i < lead; ++i) {
    if (t[i] < '0' || t[i] > '9') return false;
  }
  if (f.decimals < 0) return true;
  if (t[lead] != '.') return false;
  for (std::size_t k = lead + 1; k < t.size(); ++k) {
    if (t[k] < '0' || t[k] > '9') return false;
  }
  return true;
}

Generic read_generic(const std::string& line) {
  Generic g;
  auto text = [&line](const Field& f) {
    return std::string_view(line).substr(static_cast<std::size_t>(f.first),
                                         static_cast<std::size_t>(f.width));
  };
  auto warn = [&g](std::size_t, unsigned char) { g.plain = false; };
  for (const Field* f : {&kYearField, &kDayField, &kRecptField}) {
    if (!plain_text(text(*f), *f)) g.plain = false;
  }
  // A line break or end-of-file byte among the columns means the bytes are not one line: the
  // reader leaves them to the line splitting.
  if (line.find_first_of("\r\n\x1A") < kRecordWidth) g.plain = false;
  g.year = read_int_text(text(kYearField), warn);
  g.day = read_int_text(text(kDayField), warn);
  g.recpt = read_int_text(text(kRecptField), warn);
  for (int k = 0; k < kSlotFields; ++k) {
    if (!plain_text(text(kReal[k]), kReal[k])) g.plain = false;
    g.value[k] = read_real_text(text(kReal[k]), kReal[k].decimals, warn);
  }
  return g;
}

void expect_reads_as_generic(const std::string& line, bool must_be_plain) {
  SCOPED_TRACE("line [" + line + "]");
  const Generic g = read_generic(line);
  if (must_be_plain) {
    ASSERT_TRUE(g.plain) << "the test made a line that is not plain";
  }
  PlainLine portable;
  const bool fast = read_plain_line_portable(line.data(), kAllFields, portable);
  ASSERT_EQ(fast, g.plain);
  const struct {
    VectorLevel level;
    const char* name;
  } vector_levels[] = {{VectorLevel::kSse41, "SSE4.1"}, {VectorLevel::kAvx2, "AVX2"}};
  for (const auto& form : vector_levels) {
    const PlainLineReader read = plain_line_forms().at(form.level);
    if (read == nullptr || !runs_here(form.level)) continue;
    SCOPED_TRACE(form.name);
    PlainLine vector;
    ASSERT_EQ(read(line.data(), kAllFields, vector), fast);
    if (fast) {
      EXPECT_EQ(vector.year, portable.year);
      EXPECT_EQ(vector.day, portable.day);
      EXPECT_EQ(vector.recpt, portable.recpt);
      EXPECT_EQ(vector.negative_zero, portable.negative_zero);
      for (int k = 0; k < kSlotFields; ++k) EXPECT_EQ(vector.units[k], portable.units[k]) << k;
    }
  }
  if (!fast) return;
  EXPECT_EQ(portable.year, g.year);
  EXPECT_EQ(portable.day, g.day);
  EXPECT_EQ(portable.recpt, g.recpt);
  for (int k = 0; k < kSlotFields; ++k) {
    const double scale = kReal[k].decimals == 6 ? 1e6 : 1e3;
    const bool negative_zero = (portable.negative_zero >> static_cast<unsigned>(k) & 1U) != 0;
    const double v = negative_zero ? -0.0 : portable.units[k] / scale;
    EXPECT_EQ(std::bit_cast<std::uint64_t>(v), std::bit_cast<std::uint64_t>(g.value[k]))
        << "field " << k << ": " << v << " against " << g.value[k];
  }
}

TEST(RecordLine, PlainLinesReadAsTheFieldReadersReadThem) {
  std::mt19937_64 rng(3);
  for (int i = 0; i < 20000; ++i) {
    expect_reads_as_generic(plain_line(rng), true);
    if (::testing::Test::HasFatalFailure()) return;
  }
}

TEST(RecordLine, ChangedLinesAreLeftToTheFieldReadersUnlessStillPlain) {
  std::mt19937_64 rng(4);
  const std::string replacements = " -+.0123456789Ee\t\r/x\x1A";
  for (int i = 0; i < 40000; ++i) {
    std::string line = plain_line(rng);
    const int changes = 1 + static_cast<int>(rng() % 3);
    for (int c = 0; c < changes; ++c) {
      const std::size_t at = rng() % kRecordWidth;
      line[at] = rng() % 16 == 0 ? static_cast<char>(0x80 + rng() % 128)
                                 : replacements[rng() % replacements.size()];
    }
    expect_reads_as_generic(line, false);
    if (::testing::Test::HasFatalFailure()) return;
  }
}

// The reader the loading takes is the form of the best level this processor runs, asked of
// the processor here directly: on an x86 build there are three distinct forms, the AVX2 one
// where the processor has AVX2, else the SSE4.1 one where it has SSE4.1, else the portable
// one; any other build has the portable form alone.
TEST(RecordLine, TheReaderIsTheBestFormThatRunsHere) {
  const VectorForms<PlainLineReader>& forms = plain_line_forms();
  ASSERT_EQ(forms.portable, read_plain_line_portable);
#if defined(__x86_64__) || defined(__i386__)
  ASSERT_NE(forms.sse41, nullptr);
  ASSERT_NE(forms.avx2, nullptr);
  EXPECT_NE(forms.sse41, forms.portable);
  EXPECT_NE(forms.avx2, forms.portable);
  EXPECT_NE(forms.avx2, forms.sse41);
  __builtin_cpu_init();
  const PlainLineReader best = __builtin_cpu_supports("avx2")     ? forms.avx2
                               : __builtin_cpu_supports("sse4.1") ? forms.sse41
                                                                  : forms.portable;
#else
  EXPECT_EQ(forms.sse41, nullptr);
  EXPECT_EQ(forms.avx2, nullptr);
  const PlainLineReader best = read_plain_line_portable;
#endif
  EXPECT_EQ(plain_line_reader(), best);
}

TEST(RecordLine, HandPickedForms) {
  const std::string base =
      "2016     1          1    300.000  4000.000       0.003390  0.001202  0.001177  0.000315"
      "  0.000150  0.000183  0.000363";
  ASSERT_EQ(base.size(), kRecordWidth);
  struct Case {
    int column;  // 1-based first column changed
    const char* text;
    bool plain;
  };
  const Case cases[] = {
      {48, " -0.000000", true},   // -0.0
      {48, "  -.500000", true},   // a sign and no whole digits
      {48, "   .500000", true},   // no whole digits
      {48, "123.456789", true},   // every column filled
      {48, " - 0.50000", false},  // a blank after the sign
      {48, "  0.50000 ", false},  // a blank among the decimals
      {48, "  0.5E+001", false},  // an exponent
      {48, "  1-.50000", false},  // a sign after a digit
      {48, "0.12345678", false},  // the point elsewhere
      {48, "        E5", false},  // an exponent letter before the digits: a warning
      {48, "       +E5", false}, {48, "         E", false},
      {48, "        d3", false}, {48, "       .E5", false},
      {23, "-99999.999", true},  // the widest negative coordinate
      {23, "  300.0 00", false}, {1, "-999", true},
      {1, "   -", true},   // a sign alone reads as 0
      {1, "  - ", false},  // a blank after the sign
      {1, "20 6", false},  // a blank between digits
      {14, "       -", true},    {14, " 1234567", true},
      {14, "1.234567", false},   {5, "     ", true},   // a blank day
      {14, "      E5", false},   {1, "  E5", false},   // no exponent in an integer field
      {12, "\r", false},                               // a line break in a column no field reads
      {44, "\n", false},         {11, "\x1A", false},  // an end-of-file byte there
  };
  for (const Case& c : cases) {
    std::string line = base;
    line.replace(static_cast<std::size_t>(c.column - 1), std::string(c.text).size(), c.text);
    SCOPED_TRACE(std::string("changed at column ") + std::to_string(c.column) + ": " + c.text);
    PlainLine out;
    EXPECT_EQ(read_plain_line_portable(line.data(), kAllFields, out), c.plain);
    expect_reads_as_generic(line, false);
  }
}

}  // namespace
}  // namespace dv98
