// The Method 1 daily first-high file: its heading and one row per day position, every line
// in its fixed-column layout and ended by CR LF.
#include "files/method1_file.h"

#include "format/fixed_fast.h"
#include "format/fixed_write.h"

namespace dv98 {

void write_method1_heading(OutFile& f) {
  write_record(f, [](char* p) {
    p = put_text(p, "year");
    p = put_blanks(p, 3);
    p = put_text(p, "day");
    p = put_blanks(p, 1);
    p = put_text(p, "receptor");
    p = put_blanks(p, 4);
    p = put_text(p, "x-coord");
    p = put_blanks(p, 4);
    p = put_text(p, "y_coord");
    p = put_blanks(p, 1);
    p = put_int(p, 1, 2);
    return put_text(p, "stHigh_d-dv");
  });
}

void write_method1_rows(OutFile& f, const Tables& t, const Method1& m1) {
  // I4, 1X, I5, 1X, I8, 1X, F10.3, 1X, F10.3, 4X, F10.6
  for (std::size_t d = 0; d < m1.daily.size(); ++d) {
    const ReceptorCells cells = t.receptor(m1.daily[d].recpt_pos);
    const auto di = static_cast<std::int32_t>(d);
    const Date date = cells.date(di);
    write_record(f, [&](char* o) {
      o = put_int_w<4>(o, date.year);
      o = put_blanks_w<1>(o);
      o = put_int_w<5>(o, date.day);
      o = put_blanks_w<1>(o);
      o = put_int_w<8>(o, cells.number());
      o = put_blanks_w<1>(o);
      o = put_fixed_w<10, 3>(o, cells.x(di));
      o = put_blanks_w<1>(o);
      o = put_fixed_w<10, 3>(o, cells.y(di));
      o = put_blanks_w<4>(o);
      return put_fixed_w<10, 6>(o, m1.daily[d].value);
    });
  }
}

}  // namespace dv98
