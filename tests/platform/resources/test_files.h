// Small helpers for the resource tests: a private temporary folder and
// resource files written into it.
#pragma once

#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/resources/res_file_format.h"

namespace tb::testing {

class TempFolder {
 public:
  // mkdtemp replaces the X's in the string itself, so it needs a writable copy of the pattern. If
  // it fails, path_ is left empty.
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "orbres-XXXXXX").string();
    path_ = mkdtemp(pattern.data()) ? pattern : std::string();
  }
  // The error code form keeps remove_all from throwing out of a destructor.
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }

  // Replaces a file of the same name. The stream is a temporary that closes at the end of its
  // statement, so the bytes are written before the path is returned.
  std::string Write(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
    const std::filesystem::path p = path_ / name;
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return p.string();
  }
  std::string WriteText(const std::string& name, const std::string& text) const {
    return Write(name, std::vector<std::uint8_t>(text.begin(), text.end()));
  }

 private:
  std::filesystem::path path_;
};

// The array of 5 takes exactly four characters and the closing zero, so a literal of another
// length does not compile.
inline ResourceRecord Res(const char (&type)[5], ResID id, std::string data, std::string name = {},
                          ResAttributes attributes = 0) {
  return {MakeResType(type), id, attributes, std::move(name),
          std::vector<std::uint8_t>(data.begin(), data.end())};
}

// Characters that are no hex digits are skipped, even between the two digits of a byte, and an odd
// last digit is dropped: "1a F" gives the single byte 0x1A.
inline std::vector<std::uint8_t> Hex(std::string_view digits) {
  std::vector<std::uint8_t> out;
  int pending = -1;
  for (char c : digits) {
    int v = c >= '0' && c <= '9'   ? c - '0'
            : c >= 'a' && c <= 'f' ? c - 'a' + 10
            : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                   : -1;
    if (v < 0) continue;
    if (pending < 0) {
      pending = v;
    } else {
      out.push_back(static_cast<std::uint8_t>(pending * 16 + v));
      pending = -1;
    }
  }
  return out;
}

}  // namespace tb::testing
