// What a piece of the page writes, for the tests of the page's parts.
#pragma once

#include <functional>
#include <string>

#include "files/out_file.h"
#include "pages/html_text.h"
#include "support/run_dir.h"

namespace dv98::page::test {

// What `draw` writes through the page writer.
inline std::string written(const std::function<void(Html&)>& draw) {
  dv98::test::RunDir dir;
  const std::string name = dir.path() + "/page.html";
  OutFile f;
  f.open(name);
  Html h(f);
  draw(h);
  h.finish();
  f.close();
  return dv98::test::read_file(name);
}

}  // namespace dv98::page::test
