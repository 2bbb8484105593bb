// Reading an input held in memory: a source that gives the bytes of a text exactly as the
// file holding them would be read, and both passes of the reader over it, named as a file.
#pragma once

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "input/input_file.h"
#include "input/input_source.h"

namespace dv98::test {

// The text as a source. With `regular` it gives its size, as a regular file does, so that the
// single pass can take it; without, it gives 0, as a pipe does, and the reader takes the two
// passes. Lines come in chunks of 4096 bytes, where the file is read in larger ones. The text
// must outlive the source.
class TextSource final : public InputSource {
 public:
  TextSource(const std::string& text, bool regular) : text_(text), regular_(regular) {}

  std::uint64_t size() const override { return regular_ ? text_.size() : 0; }
  bool ends_open() const override {
    const std::size_t last = text_.find_last_not_of('\r');
    return last != std::string::npos && text_[last] != '\n';
  }
  FileStamp stamp() const override { return {}; }
  LineSource lines() override {
    pos_ = 0;
    return LineSource(
        [this](char* buf, std::size_t n) -> std::size_t {
          const std::size_t k = std::min(n, text_.size() - pos_);
          std::memcpy(buf, text_.data() + pos_, k);
          pos_ += k;
          return k;
        },
        kLineCap, 4096);
  }
  std::string read_at(std::uint64_t offset, std::size_t n) override {
    if (offset >= text_.size()) return {};
    return text_.substr(static_cast<std::size_t>(offset), n);
  }

 private:
  const std::string& text_;
  bool regular_;
  std::size_t pos_ = 0;
};

// A reader of the text as if it were the file `name`; with `one_pass`, the single pass takes
// it where it can, as it does for a file. The text must outlive the reader.
inline InputReader text_reader(const std::string& text, std::string name, LoadPlan plan,
                               bool one_pass) {
  return InputReader(std::move(name), plan,
                     [&text, one_pass] { return std::make_unique<TextSource>(text, one_pass); });
}

// Both passes over the text, as the run reads a file.
inline InputFile read_input_text(const std::string& text, const std::string& name,
                                 const LoadPlan& plan = {}, bool one_pass = false) {
  InputReader reader = text_reader(text, name, plan, one_pass);
  if (reader.count().maxrec > 0) reader.load();
  return std::move(reader.file());
}

// Whether the reader's count() loaded the records too, in the single pass: only that pass
// finds where the records lie.
inline bool read_in_one_pass(const InputFile& in) { return in.record_length > 0; }

}  // namespace dv98::test
