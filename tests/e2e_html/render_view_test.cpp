// The shipped example's page rendered by a real browser: tools/render_view.sh runs headless
// Chromium on it, and the screenshot must show a drawn page, not a blank or an error page.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "support/run_dir.h"

namespace dv98::test {
namespace {

// Decodes an 8-bit RGB or RGBA PNG (non-interlaced, as Chromium writes them) with zlib and
// the five row filters, and prints: width height distinct-colours share-of-commonest-colour.
constexpr const char* kPngStats = R"py(
import struct, sys, zlib
data = open(sys.argv[1], 'rb').read()
assert data[:8] == b'\x89PNG\r\n\x1a\n', 'not a PNG'
pos, idat = 8, []
while pos < len(data):
    n, kind = struct.unpack('>I4s', data[pos:pos + 8])
    body = data[pos + 8:pos + 8 + n]
    if kind == b'IHDR':
        w, h, depth, ctype, _, _, interlace = struct.unpack('>IIBBBBB', body)
    elif kind == b'IDAT':
        idat.append(body)
    pos += 12 + n
assert depth == 8 and ctype in (2, 6) and interlace == 0, 'unexpected PNG format'
bpp = 3 if ctype == 2 else 4
stride = w * bpp
raw = zlib.decompress(b''.join(idat))
prev = bytearray(stride)
counts = {}
i = 0
for _ in range(h):
    f = raw[i]
    line = bytearray(raw[i + 1:i + 1 + stride])
    i += 1 + stride
    if f == 1:
        for x in range(bpp, stride):
            line[x] = (line[x] + line[x - bpp]) & 255
    elif f == 2:
        line = bytearray((a + b) & 255 for a, b in zip(line, prev))
    elif f == 3:
        for x in range(stride):
            left = line[x - bpp] if x >= bpp else 0
            line[x] = (line[x] + ((left + prev[x]) >> 1)) & 255
    elif f == 4:
        for x in range(stride):
            a = line[x - bpp] if x >= bpp else 0
            b = prev[x]
            c = prev[x - bpp] if x >= bpp else 0
            p = a + b - c
            pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
            pred = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
            line[x] = (line[x] + pred) & 255
    row = bytes(line)
    for x in range(0, stride, bpp):
        key = row[x:x + 3]
        counts[key] = counts.get(key, 0) + 1
    prev = line
print(w, h, len(counts), max(counts.values()) / (w * h))
)py";

TEST(HtmlViewRender, ExamplePageRendersInChromium) {
  if (!on_path("chromium-headless-shell") && !on_path("chromium") && !on_path("chromium-browser")) {
    GTEST_SKIP() << "no chromium on PATH (Debian package chromium-headless-shell or chromium)";
  }
  if (!on_path("python3")) GTEST_SKIP() << "python3 not installed";
  RunDir dir;
  dir.copy_from(std::string(DV98_SOURCE_DIR) + "/examples/basic");
  const RunResult r = dir.run({"--html"});
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(r.files.count("EXAMPLE_dv_view_ALL.html"), 1U);

  const std::string page = dir.path() + "/EXAMPLE_dv_view_ALL.html";
  const std::string png = dir.path() + "/view.png";
  const auto [st, log] =
      run_shell("bash '" + std::string(DV98_SOURCE_DIR) + "/tools/render_view.sh' '" + page + "' '" +
            png + "' 1000,1400 2>&1");
  ASSERT_EQ(st, 0) << log;
  const std::string bytes = read_file(png);
  EXPECT_GT(bytes.size(), 10000U);

  dir.write("png_stats.py", kPngStats);
  const auto [pst, stats] = run_shell("python3 '" + dir.path() + "/png_stats.py' '" + png + "' 2>&1");
  ASSERT_EQ(pst, 0) << stats;
  std::istringstream in(stats);
  int w = 0;
  int h = 0;
  int colours = 0;
  double commonest = 1.0;
  in >> w >> h >> colours >> commonest;
  EXPECT_EQ(w, 1000);
  EXPECT_EQ(h, 1400);
  // Text, the viridis dots and the chart lines give hundreds of colours; a blank or an error
  // page gives a handful. The white background is most of the picture but not all of it.
  EXPECT_GT(colours, 200) << stats;
  EXPECT_LT(commonest, 0.95) << stats;
}

}  // namespace
}  // namespace dv98::test
