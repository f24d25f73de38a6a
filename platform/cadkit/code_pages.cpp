// The code pages of "adinit.dat", converted through glibc's iconv. Each page
// keeps a converter to and from UTF-32LE, opened on first use and closed at
// shut-down.
#include <iconv.h>

#include <cstdio>
#include <cstring>
#include <map>

#include "platform/cadkit/kit_state.h"

namespace cad {

namespace {

// Both members start at (iconv_t)-1, the value iconv_open returns on failure, so an unopened and a
// failed converter look alike and neither is passed to iconv_close.
struct Converters {
  iconv_t toCode = reinterpret_cast<iconv_t>(-1);
  iconv_t fromCode = reinterpret_cast<iconv_t>(-1);
};

std::map<std::int16_t, Converters>& Open() {
  static std::map<std::int16_t, Converters> open;
  return open;
}

// Null for a negative index, such as the -1 DwgCodePageIndex gives for an unknown name, and for
// one past the end of the table.
const kit::CodePage* PageAt(std::int16_t page) {
  const auto& pages = kit::Get().codePages;
  if (page < 0 || static_cast<std::size_t>(page) >= pages.size()) return nullptr;
  return &pages[static_cast<std::size_t>(page)];
}

// A pair that failed to open is kept in the map too, so iconv_open is not tried again on later
// calls. The pointer stays good while other pages are added, since std::map does not move its
// nodes; CloseCodePages ends it.
Converters* ConvertersOf(std::int16_t page) {
  const kit::CodePage* cp = PageAt(page);
  if (!cp) return nullptr;
  auto& open = Open();
  auto it = open.find(page);
  if (it == open.end()) {
    Converters c;
    c.toCode = iconv_open("UTF-32LE", cp->iconvName.c_str());
    c.fromCode = iconv_open(cp->iconvName.c_str(), "UTF-32LE");
    it = open.emplace(page, c).first;
  }
  // With one direction missing the page counts as unusable; the half that did open waits in the
  // map for CloseCodePages.
  if (it->second.toCode == reinterpret_cast<iconv_t>(-1) ||
      it->second.fromCode == reinterpret_cast<iconv_t>(-1))
    return nullptr;
  return &it->second;
}

// U+20AC takes the three-byte branch: E0|02, 80|02 and 80|2C give E2 82 AC.
void AppendUtf8(std::string& out, std::uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Decodes one UTF-8 character at `i`; a malformed byte stands for itself
// as U+FFFD.
std::uint32_t NextUtf8(std::string_view s, std::size_t& i) {
  const auto b = static_cast<unsigned char>(s[i]);
  // The lead byte tells how many bytes follow. 0x80 to 0xBF also gives 0, which the next test
  // sorts out from ASCII as a stray continuation byte.
  int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
  if (b >= 0x80 && extra == 0) {
    ++i;
    return 0xFFFD;
  }
  std::uint32_t c = extra == 0 ? b : extra == 1 ? (b & 0x1F) : extra == 2 ? (b & 0x0F) : (b & 0x07);
  // The last byte needed stands at i + extra. When the text ends before it, one byte is passed
  // over and the rest are decoded on their own.
  if (i + static_cast<std::size_t>(extra) >= s.size()) {
    ++i;
    return 0xFFFD;
  }
  ++i;
  for (int k = 0; k < extra; ++k) {
    const auto n = static_cast<unsigned char>(s[i]);
    // `i` stays on the byte that broke the sequence, so the next call starts a character there.
    if ((n & 0xC0) != 0x80) return 0xFFFD;
    c = (c << 6) | (n & 0x3F);
    ++i;
  }
  return c;
}

// Needs i <= s.size(), as the subtraction is unsigned. "\U+00E9" gives the bytes 00 and E9, hence
// code 0xE9; `code` is left alone on failure.
bool ReadUPlus(std::string_view s, std::size_t i, std::uint32_t& code) {
  if (s.size() - i < 7 || s.substr(i, 3) != "\\U+") return false;
  std::uint8_t bytes[2];
  std::size_t n = 0;
  if (!DwgHexToBytes(s.substr(i + 3, 4), bytes, 2, n) || n != 2) return false;
  code = static_cast<std::uint32_t>(bytes[0] << 8 | bytes[1]);
  return true;
}

}  // namespace

namespace kit {
void CloseCodePages() {
  for (auto& [page, c] : Open()) {
    if (c.toCode != reinterpret_cast<iconv_t>(-1)) iconv_close(c.toCode);
    if (c.fromCode != reinterpret_cast<iconv_t>(-1)) iconv_close(c.fromCode);
  }
  Open().clear();
}
}  // namespace kit

std::int16_t DwgCodePageIndex(std::string_view name) {
  const auto& pages = kit::Get().codePages;
  for (std::size_t i = 0; i < pages.size(); ++i)
    if (SameName(pages[i].dwgName, name)) return static_cast<std::int16_t>(i);
  return -1;
}

bool DwgCodePageCharToCode(std::int16_t page, std::string_view ch, std::uint32_t& code) {
  Converters* c = ConvertersOf(page);
  if (!c || ch.empty() || ch.size() > 2) return false;
  // The converter is shared between calls, so state left by an earlier or failed conversion is
  // cleared first.
  iconv(c->toCode, nullptr, nullptr, nullptr, nullptr);
  char in[2];
  std::memcpy(in, ch.data(), ch.size());
  char* ip = in;
  std::size_t il = ch.size();
  std::uint32_t out32 = 0;
  char* op = reinterpret_cast<char*>(&out32);
  std::size_t ol = 4;
  // There is room for one UTF-32 character: two bytes that make two characters fail here, which
  // lets DwgCodePageToUtf8 fall back to a single byte.
  if (iconv(c->toCode, &ip, &il, &op, &ol) == static_cast<std::size_t>(-1) || il != 0) return false;
  // Some pages (Windows 1255) hold a letter back until they know whether a
  // point follows: the end of the input lets it out.
  if (ol != 0 && iconv(c->toCode, nullptr, nullptr, &op, &ol) == static_cast<std::size_t>(-1))
    return false;
  if (ol != 0) return false;
  code = out32;
  return true;
}

bool DwgCodeToCodePageChar(std::int16_t page, std::uint32_t code, std::string& out) {
  Converters* c = ConvertersOf(page);
  if (!c) return false;
  iconv(c->fromCode, nullptr, nullptr, nullptr, nullptr);
  std::uint32_t in32 = code;
  char* ip = reinterpret_cast<char*>(&in32);
  std::size_t il = 4;
  char buf[8];
  char* op = buf;
  std::size_t ol = sizeof buf;
  // Fails for a character the page does not hold; `out` then keeps its old value.
  if (iconv(c->fromCode, &ip, &il, &op, &ol) == static_cast<std::size_t>(-1) || il != 0)
    return false;
  out.assign(buf, sizeof buf - ol);
  return !out.empty();
}

std::string DwgCodePageToUtf8(std::int16_t page, std::string_view text) {
  std::string out;
  out.reserve(text.size());
  const kit::CodePage* cp = PageAt(page);
  for (std::size_t i = 0; i < text.size();) {
    std::uint32_t code = 0;
    // Tested before the ASCII branch, which would otherwise copy the backslash and leave the
    // escape as plain text.
    if (text[i] == '\\' && ReadUPlus(text, i, code)) {
      AppendUtf8(out, code);
      i += 7;
      continue;
    }
    const auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      out += static_cast<char>(b);
      ++i;
      continue;
    }
    // On a multi-byte page the pair is tried first; if it is not one character, the byte is
    // converted alone below.
    if (cp && cp->multiByte && i + 1 < text.size() &&
        DwgCodePageCharToCode(page, text.substr(i, 2), code)) {
      AppendUtf8(out, code);
      i += 2;
      continue;
    }
    if (DwgCodePageCharToCode(page, text.substr(i, 1), code)) {
      AppendUtf8(out, code);
    } else {
      AppendUtf8(out, 0xFFFD);
    }
    ++i;
  }
  return out;
}

std::string DwgUtf8ToCodePage(std::int16_t page, std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::string ch;
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      out += static_cast<char>(b);
      ++i;
      continue;
    }
    const std::uint32_t code = NextUtf8(text, i);
    // The escape has four hexadecimal digits, so a code above 0xFFFF is not tried and is written
    // as \U+FFFD. Escapes already in the text are ASCII and pass unchanged.
    if (code <= 0xFFFF && DwgCodeToCodePageChar(page, code, ch)) {
      out += ch;
    } else {
      char buf[12];
      std::snprintf(buf, sizeof buf, "\\U+%04X",
                    static_cast<unsigned>(code > 0xFFFF ? 0xFFFD : code));
      out += buf;
    }
  }
  return out;
}

}  // namespace cad
