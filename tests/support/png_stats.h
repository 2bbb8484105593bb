// The colours of a screenshot, for the tests that render a page in a real browser: a drawn
// page shows hundreds of colours, a blank or an error page a handful.
#pragma once

#include <sstream>
#include <string>

#include "support/run_dir.h"

namespace dv98::test {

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

struct PngStats {
  bool ok = false;
  std::string log;  // the decoder's output, or its error
  int width = 0;
  int height = 0;
  int colours = 0;
  double commonest = 1.0;  // share of the picture in its commonest colour
};

// Decodes `png` with python3 (which the caller checks for); `dir` holds the decoder script.
inline PngStats png_stats(const RunDir& dir, const std::string& png) {
  PngStats s;
  dir.write("png_stats.py", kPngStats);
  const auto [st, out] = run_shell("python3 '" + dir.path() + "/png_stats.py' '" + png + "' 2>&1");
  s.log = out;
  if (st != 0) return s;
  std::istringstream in(out);
  in >> s.width >> s.height >> s.colours >> s.commonest;
  s.ok = static_cast<bool>(in);
  return s;
}

}  // namespace dv98::test
