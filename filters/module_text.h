// Texts between the engine and the modules are UTF-8, whatever the script of
// the font they were typed in: the program turns a run's bytes into UTF-8
// before it hands them on, and the import modules hand on what they read in
// UTF-8. Each module turns them into the character set its format keeps:
// Unicode, Latin-1, a Windows code page with its character set, Mac Roman.
#pragma once

#include <iconv.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace modtext {

// The next character of UTF-8 text at `i`, advancing `i`; a byte that does
// not start a whole, shortest sequence is one U+FFFD.
inline char32_t NextUtf8(std::string_view s, std::size_t& i) {
  const auto b = static_cast<std::uint8_t>(s[i]);
  const int extra = b < 0x80                ? 0
                    : b >= 0xC2 && b < 0xE0 ? 1
                    : b >= 0xE0 && b < 0xF0 ? 2
                    : b >= 0xF0 && b < 0xF5 ? 3
                                            : -1;
  if (extra < 0 || i + std::size_t(extra) >= s.size()) {
    ++i;
    return 0xFFFD;
  }
  char32_t cp = extra == 0 ? b : extra == 1 ? (b & 0x1F) : extra == 2 ? (b & 0x0F) : (b & 0x07);
  for (int k = 1; k <= extra; ++k) {
    const auto c = static_cast<std::uint8_t>(s[i + std::size_t(k)]);
    if ((c & 0xC0) != 0x80) {
      ++i;
      return 0xFFFD;
    }
    cp = (cp << 6) | (c & 0x3F);
  }
  static constexpr char32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
  if (cp < kLeast[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000)) {
    ++i;
    return 0xFFFD;
  }
  i += std::size_t(extra) + 1;
  return cp;
}

inline void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += char(cp);
  } else if (cp < 0x800) {
    out += char(0xC0 | (cp >> 6));
    out += char(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += char(0xE0 | (cp >> 12));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  } else {
    out += char(0xF0 | (cp >> 18));
    out += char(0x80 | ((cp >> 12) & 0x3F));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  }
}

// Latin-1 (the character set of CGM, HP-GL and IGES texts here) both ways;
// characters Latin-1 lacks become `replacement`.
inline std::string Latin1ToUtf8(std::string_view latin1) {
  std::string out;
  for (const char c : latin1) AppendUtf8(out, static_cast<std::uint8_t>(c));
  return out;
}
inline std::string Utf8ToLatin1(std::string_view utf8, char replacement = '?') {
  std::string out;
  for (std::size_t i = 0; i < utf8.size();) {
    const char32_t cp = NextUtf8(utf8, i);
    out += cp < 0x100 ? char(cp) : replacement;
  }
  return out;
}

// A code page (an iconv name) both ways, character by character, so that
// one character the code page lacks costs only itself. `complete` tells
// whether every character had a code.
inline std::string Utf8ToCodePage(std::string_view utf8, const char* codePage,
                                  bool* complete = nullptr, char replacement = '?') {
  std::string out;
  if (complete) *complete = true;
  iconv_t cd = iconv_open(codePage, "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    if (complete) *complete = false;
    return Utf8ToLatin1(utf8, replacement);
  }
  for (std::size_t i = 0; i < utf8.size();) {
    const std::size_t from = i;
    const char32_t cp = NextUtf8(utf8, i);
    std::string one(utf8.substr(from, i - from));
    char buf[8];
    char* ip = one.data();
    char* op = buf;
    std::size_t il = one.size(), ol = sizeof buf;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (cp == 0xFFFD || iconv(cd, &ip, &il, &op, &ol) == static_cast<std::size_t>(-1) || il != 0) {
      out += replacement;
      if (complete) *complete = false;
    } else {
      out.append(buf, sizeof buf - ol);
    }
  }
  iconv_close(cd);
  return out;
}
inline std::string CodePageToUtf8(std::string_view bytes, const char* codePage) {
  iconv_t cd = iconv_open("UTF-8", codePage);
  if (cd == reinterpret_cast<iconv_t>(-1)) return Latin1ToUtf8(bytes);
  std::string out;
  std::string in(bytes);
  char* ip = in.data();
  std::size_t il = in.size();
  char buf[256];
  while (il > 0) {
    char* op = buf;
    std::size_t ol = sizeof buf;
    if (iconv(cd, &ip, &il, &op, &ol) == static_cast<std::size_t>(-1) && op == buf) {
      // A byte the code page has no character for, or a lead byte cut
      // off at the end: it stands for itself no more.
      out += "\xEF\xBF\xBD";
      ++ip;
      --il;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
      continue;
    }
    out.append(buf, std::size_t(op - buf));
  }
  // A letter held back for a point that might follow (Windows 1255) comes
  // out at the end.
  char* op = buf;
  std::size_t ol = sizeof buf;
  if (iconv(cd, nullptr, nullptr, &op, &ol) != static_cast<std::size_t>(-1))
    out.append(buf, std::size_t(op - buf));
  iconv_close(cd);
  return out;
}

// The Windows character sets of fonts and their code pages.
struct WindowsCharset {
  std::uint8_t charset;
  const char* codePage;
};
inline constexpr WindowsCharset kWindowsCharsets[] = {
    {0, "CP1252"},   {161, "CP1253"}, {204, "CP1251"}, {238, "CP1250"}, {162, "CP1254"},
    {186, "CP1257"}, {128, "CP932"},  {129, "CP949"},  {134, "CP936"},  {136, "CP950"},
    {177, "CP1255"}, {178, "CP1256"}, {222, "CP874"},  {163, "CP1258"}};

// The code page of a font's character set; ANSI (1252) for the default and
// symbol sets and for those without one here.
inline const char* CodePageOfCharset(std::uint8_t charset) {
  for (const WindowsCharset& w : kWindowsCharsets)
    if (w.charset == charset) return w.codePage;
  return "CP1252";
}

// A text for a Windows font: in ANSI when every character has a code
// there, otherwise in the first character set that holds them all (ANSI,
// with '?' for what it lacks, when none does).
inline std::string Utf8ToWindows(std::string_view utf8, std::uint8_t* charset) {
  bool complete = false;
  for (const WindowsCharset& w : kWindowsCharsets) {
    std::string out = Utf8ToCodePage(utf8, w.codePage, &complete);
    if (complete) {
      *charset = w.charset;
      return out;
    }
  }
  *charset = 0;
  return Utf8ToCodePage(utf8, "CP1252");
}

}  // namespace modtext
