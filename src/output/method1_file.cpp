/*
 * Lays out Method 1's daily maxima as fixed-width text records. Each row joins a value from
 * m1.daily with the date, receptor and coordinates that the cells hold for the same day.
 */
#include "format/fixed_fast.h"
#include "format/fixed_write.h"
#include "output/writers.h"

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

void write_method1_rows(OutFile& f, const CellView& cells, const Method1& m1) {
  // I4, 1X, I5, 1X, I8, 1X, F10.3, 1X, F10.3, 4X, F10.6
  for (std::size_t d = 0; d < m1.daily.size(); ++d) {
    const std::int32_t p = m1.daily[d].recpt_pos;
    // The index into m1.daily also selects the day in the cells, so both must keep the same day
    // order.
    const auto di = static_cast<std::int32_t>(d);
    // At the stated widths a row is 55 characters, 57 with CR LF, within write_record's 512.
    write_record(f, [&](char* o) {
      o = put_int_w<4>(o, cells.year(p, di));
      o = put_blanks_w<1>(o);
      o = put_int_w<5>(o, cells.day(p, di));
      o = put_blanks_w<1>(o);
      o = put_int_w<8>(o, cells.recpt(p));
      o = put_blanks_w<1>(o);
      o = put_fixed_w<10, 3>(o, cells.x(p, di));
      o = put_blanks_w<1>(o);
      o = put_fixed_w<10, 3>(o, cells.y(p, di));
      o = put_blanks_w<4>(o);
      return put_fixed_w<10, 6>(o, m1.daily[d].value);
    });
  }
}

}  // namespace dv98
