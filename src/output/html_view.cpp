#include "output/html_view.h"

#include "format/fixed_write.h"
#include "output/file_set.h"

namespace dv98 {

std::string html_view_name(const std::string& hdrname, const std::string& species) {
  return name_prefix(hdrname) + "_dv_view_" + species_part(species) + ".html";
}

void write_html_view(OutFile& f, const ViewData& v) {
  (void)v;
  const std::string_view page = "<!DOCTYPE html>\n<html><body></body></html>\n";
  char* p = f.room(page.size());
  f.commit(put_text(p, page));
}

}  // namespace dv98
