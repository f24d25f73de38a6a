#include "platform/quickdraw/pict_packbits.h"

#include <bit>
#include <cstring>

#include <algorithm>

namespace tb {

namespace {
// Sixteen bytes compared lane by lane (the compiler's vector extension).
typedef std::uint8_t Bytes16 __attribute__((vector_size(16)));
}  // namespace

void PackBitsAppend(std::span<const std::uint8_t> src, std::vector<std::uint8_t>& out) {
  const std::size_t n = src.size();
  // At most one flag byte for every 128 literal bytes comes on top. The
  // row is packed into a buffer of this thread's, kept from row to row, and
  // only the packed bytes are appended: growing `out` by the most a row can
  // take would clear every byte of that room first, row after row. Sixteen
  // spare bytes take the literal copies' overrun.
  thread_local std::vector<std::uint8_t> packed;
  if (packed.size() < n + n / 128 + 1 + 16) packed.resize(n + n / 128 + 1 + 16);
  std::uint8_t* o = packed.data();
  const std::uint8_t* p = src.data();
  std::size_t i = 0;
  while (i < n) {
    // A run of at least three equal bytes packs; shorter ones go literal.
    std::size_t run = 1;
    const std::uint8_t b = p[i];
    // Long runs (the white of a drawing) are measured eight bytes at a time.
    const std::size_t limit = std::min<std::size_t>(128, n - i);
    const std::uint64_t pattern = 0x0101010101010101ull * b;
    bool ended = false;
    for (std::uint64_t word; run + 8 <= limit; run += 8) {
      std::memcpy(&word, p + i + run, 8);
      if (word == pattern) continue;
      if constexpr (std::endian::native == std::endian::little) {
        // The bytes before the first that differs (the lowest one in
        // memory order) still belong to the run.
        run += std::size_t(std::countr_zero(word ^ pattern)) / 8;
        ended = true;
      }
      break;
    }
    if (!ended)
      while (run < limit && p[i + run] == b) ++run;
    if (run >= 3) {
      *o++ = static_cast<std::uint8_t>(1 - static_cast<int>(run));
      *o++ = b;
      i += run;
      continue;
    }
    const std::size_t first = i;
    std::size_t len = 0;
    while (i < n && len < 128) {
      // Sixteen positions at a time while none of them starts three equal
      // bytes (the lanes of `same` are all ones where one does).
      if (len + 16 <= 128 && i + 18 <= n) {
        Bytes16 a, b1, b2;
        std::memcpy(&a, p + i, 16);
        std::memcpy(&b1, p + i + 1, 16);
        std::memcpy(&b2, p + i + 2, 16);
        const auto same = (a == b1) & (a == b2);
        std::uint64_t halves[2];
        std::memcpy(halves, &same, 16);
        if ((halves[0] | halves[1]) == 0) {
          i += 16;
          len += 16;
          continue;
        }
      }
      // Eight positions at a time while none of them starts three equal
      // bytes (a byte of `same` is 0 where one does): pictures of varied
      // pixels are mostly literal.
      if (len + 8 <= 128 && i + 10 <= n) {
        std::uint64_t a, b1, b2;
        std::memcpy(&a, p + i, 8);
        std::memcpy(&b1, p + i + 1, 8);
        std::memcpy(&b2, p + i + 2, 8);
        const std::uint64_t same = (a ^ b1) | (a ^ b2);
        const std::uint64_t starts = (same - 0x0101010101010101ull) & ~same & 0x8080808080808080ull;
        if (starts == 0) {
          i += 8;
          len += 8;
          continue;
        }
        if constexpr (std::endian::native == std::endian::little) {
          // The lowest marked byte is the first position that starts three
          // equal bytes (a borrow marks only bytes above a true one): the
          // literal bytes end there.
          const std::size_t k = std::size_t(std::countr_zero(starts)) / 8;
          i += k;
          len += k;
          break;
        }
      }
      if (i + 2 < n && p[i] == p[i + 1] && p[i] == p[i + 2]) break;
      ++i;
      ++len;
    }
    *o++ = static_cast<std::uint8_t>(len - 1);
    // The literal bytes go sixteen at a time, the last group running past
    // them into the buffer's spare room while the source has the bytes: a
    // copy of unknown length this short costs more as one block copy.
    const std::size_t whole = (len + 15) & ~std::size_t(15);
    if (first + whole <= n) {
      for (std::size_t k = 0; k < whole; k += 16) std::memcpy(o + k, p + first + k, 16);
    } else {
      std::memcpy(o, p + first, len);
    }
    o += len;
  }
  out.insert(out.end(), packed.data(), o);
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
      if (unit == 1) {
        std::memset(dst.data() + d, src[s], count);
        d += count;
      } else {
        for (std::size_t k = 0; k < count; ++k)
          for (std::size_t u = 0; u < unit; ++u) dst[d++] = src[s + u];
      }
      s += unit;
    }
  }
  return true;
}

}  // namespace

bool UnpackBits(std::span<const std::uint8_t> src, std::span<std::uint8_t> dst) {
  // Byte runs of at most 128: while sixteen bytes on from both places lie
  // within them, a run or a literal goes out sixteen bytes a step, the last
  // step's overrun written over by what comes next. A call to copy or fill
  // this few bytes costs more than the bytes.
  const std::uint8_t* s = src.data();
  const std::uint8_t* const sEnd = s + src.size();
  std::uint8_t* d = dst.data();
  std::uint8_t* const dEnd = d + dst.size();
  while (d < dEnd) {
    if (s >= sEnd) return false;
    const auto flag = static_cast<std::int8_t>(*s++);
    if (flag >= 0) {
      const std::size_t len = static_cast<std::size_t>(flag) + 1;
      if (std::size_t(sEnd - s) < len || std::size_t(dEnd - d) < len) return false;
      const std::size_t whole = (len + 15) & ~std::size_t(15);
      if (std::size_t(sEnd - s) >= whole && std::size_t(dEnd - d) >= whole) {
        for (std::size_t k = 0; k < whole; k += 16) std::memcpy(d + k, s + k, 16);
      } else {
        std::memcpy(d, s, len);
      }
      s += len;
      d += len;
    } else if (flag != -128) {
      const std::size_t count = static_cast<std::size_t>(1 - flag);
      if (s >= sEnd || std::size_t(dEnd - d) < count) return false;
      const std::size_t whole = (count + 15) & ~std::size_t(15);
      if (std::size_t(dEnd - d) >= whole) {
        Bytes16 v;
        std::memset(&v, *s, 16);
        for (std::size_t k = 0; k < whole; k += 16) std::memcpy(d + k, &v, 16);
      } else {
        std::memset(d, *s, count);
      }
      ++s;
      d += count;
    }
  }
  return true;
}

bool UnpackWords(std::span<const std::uint8_t> src, std::span<std::uint8_t> dst) {
  return Unpack(src, dst, 2);
}

}  // namespace tb
