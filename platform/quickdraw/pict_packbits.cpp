#include "platform/quickdraw/pict_packbits.h"

#include <algorithm>

namespace tb {

void PackBitsAppend(std::span<const std::uint8_t> src, std::vector<std::uint8_t>& out) {
  std::size_t i = 0;
  const std::size_t n = src.size();
  while (i < n) {
    // A run of at least three equal bytes packs; shorter ones go literal.
    std::size_t run = 1;
    while (i + run < n && run < 128 && src[i + run] == src[i]) ++run;
    if (run >= 3) {
      out.push_back(static_cast<std::uint8_t>(1 - static_cast<int>(run)));
      out.push_back(src[i]);
      i += run;
      continue;
    }
    std::size_t start = i, len = 0;
    while (i < n && len < 128) {
      if (i + 2 < n && src[i] == src[i + 1] && src[i] == src[i + 2]) break;
      ++i;
      ++len;
    }
    out.push_back(static_cast<std::uint8_t>(len - 1));
    out.insert(out.end(), src.begin() + static_cast<std::ptrdiff_t>(start),
               src.begin() + static_cast<std::ptrdiff_t>(start + len));
  }
}

namespace {

bool Unpack(std::span<const std::uint8_t> src, std::span<std::uint8_t> dst, std::size_t unit) {
  std::size_t s = 0, d = 0;
  while (d < dst.size()) {
    if (s >= src.size()) return false;
    auto flag = static_cast<std::int8_t>(src[s++]);
    if (flag >= 0) {
      std::size_t len = (static_cast<std::size_t>(flag) + 1) * unit;
      if (s + len > src.size() || d + len > dst.size()) return false;
      std::copy_n(src.begin() + static_cast<std::ptrdiff_t>(s), len,
                  dst.begin() + static_cast<std::ptrdiff_t>(d));
      s += len;
      d += len;
    } else if (flag != -128) {
      std::size_t count = static_cast<std::size_t>(1 - flag);
      if (s + unit > src.size() || d + count * unit > dst.size()) return false;
      for (std::size_t k = 0; k < count; ++k)
        for (std::size_t u = 0; u < unit; ++u) dst[d++] = src[s + u];
      s += unit;
    }
  }
  return true;
}

}  // namespace

bool UnpackBits(std::span<const std::uint8_t> src, std::span<std::uint8_t> dst) {
  return Unpack(src, dst, 1);
}

bool UnpackWords(std::span<const std::uint8_t> src, std::span<std::uint8_t> dst) {
  return Unpack(src, dst, 2);
}

}  // namespace tb
