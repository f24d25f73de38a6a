// The type-detection module "IMSTYPE.DLL": "IMSGetFileTypeInstalled"
// reads the start of a file, recognises its format by its signature and
// answers the index of the first row of the caller's table whose type
// number is that format's; -1 when no signature matches. Rows are found by
// their type number (the top byte of each row's first word), so the answer
// does not depend on the table's order. Whether the row's module is
// installed is the caller's check.
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "filters/filter_abi.h"

namespace {

struct Head {
  std::uint8_t b[512] = {};
  std::size_t n = 0;
  std::size_t size = 0;  // of the whole file
  bool Starts(std::string_view s, std::size_t at = 0) const {
    return at + s.size() <= n && std::memcmp(b + at, s.data(), s.size()) == 0;
  }
  std::uint16_t U16(std::size_t at) const {
    return at + 2 <= n ? std::uint16_t(b[at] | b[at + 1] << 8) : 0;
  }
  std::uint16_t B16(std::size_t at) const {
    return at + 2 <= n ? std::uint16_t(b[at] << 8 | b[at + 1]) : 0;
  }
  std::uint32_t U32(std::size_t at) const {
    return at + 4 <= n ? std::uint32_t(b[at] | b[at + 1] << 8 | b[at + 2] << 16 |
                                       std::uint32_t(b[at + 3]) << 24)
                       : 0;
  }
  std::string Text() const { return std::string(reinterpret_cast<const char*>(b), n); }
};

// The text after blanks, upper-cased, for the text formats.
std::string Upper(const std::string& t) {
  std::string u;
  for (char c : t) u += char(std::toupper(static_cast<unsigned char>(c)));
  return u;
}

// A plot starts, after PCL escapes, blanks and separators, with one of the
// mnemonics that open HP-GL plots.
bool IsHpgl(const Head& h) {
  const std::string t = Upper(h.Text());
  std::size_t i = 0;
  while (i < t.size()) {
    if (t[i] == 27) {
      ++i;
      while (i < t.size() && !(t[i] >= 'A' && t[i] <= 'Z')) ++i;
      ++i;
    } else if (std::isspace(static_cast<unsigned char>(t[i])) || t[i] == ';') {
      ++i;
    } else {
      break;
    }
  }
  if (i + 2 > t.size()) return false;
  const std::string_view cmd(t.data() + i, 2);
  for (std::string_view known : {"IN", "DF", "BP", "SP", "PU", "PA", "PD", "IP", "SC", "PS",
                                 "RO", "VS", "CO", "PG", "WU", "LT", "PW", "SI", "DI", "PR"}) {
    if (cmd == known) {
      const char next = i + 2 < t.size() ? t[i + 2] : ';';
      return next == ';' || next == '-' || next == ',' || next == '.' || next == '"' ||
             std::isdigit(static_cast<unsigned char>(next)) ||
             std::isspace(static_cast<unsigned char>(next)) || (next >= 'A' && next <= 'Z');
    }
  }
  return false;
}

bool IsBinaryCgm(const Head& h) {
  // BEGIN METAFILE: class 0, element 1 in the first word.
  const std::uint16_t w = h.B16(0);
  return h.n >= 2 && (w >> 12) == 0 && ((w >> 5) & 0x7F) == 1;
}

bool IsWmf(const Head& h) {
  if (h.U32(0) == 0x9AC6CDD7u) return true;  // placeable header
  const std::uint16_t type = h.U16(0), headerSize = h.U16(2), version = h.U16(4);
  return (type == 1 || type == 2) && headerSize == 9 && (version == 0x300 || version == 0x100);
}

bool IsEmf(const Head& h) { return h.U32(0) == 1 && h.Starts(" EMF", 40); }

bool IsDxf(const Head& h) {
  std::string t = h.Text();
  std::size_t i = 0;
  while (i < t.size() && (t[i] == ' ' || t[i] == '\t')) ++i;
  if (i >= t.size() || t[i] != '0') return false;
  ++i;
  while (i < t.size() && (t[i] == ' ' || t[i] == '\r' || t[i] == '\n' || t[i] == '\t')) ++i;
  return std::string_view(t).substr(i).starts_with("SECTION");
}

bool IsIges(const Head& h) {
  return h.n >= 80 && (h.b[72] == 'S' || h.b[72] == 's') && h.b[80] == '\n';
}

bool IsPcx(const Head& h) { return h.n >= 128 && h.b[0] == 0x0A && h.b[1] <= 5 && h.b[2] <= 1; }

bool IsTga(const Head& h) {
  return h.n >= 18 && h.b[1] <= 1 &&
         (h.b[2] == 1 || h.b[2] == 2 || h.b[2] == 3 || h.b[2] == 9 || h.b[2] == 10 ||
          h.b[2] == 11) &&
         (h.b[16] == 8 || h.b[16] == 16 || h.b[16] == 24 || h.b[16] == 32);
}

bool IsIco(const Head& h) {
  return h.U16(0) == 0 && (h.U16(2) == 1 || h.U16(2) == 2) && h.U16(4) > 0 && h.U16(4) < 256;
}

// The type number of the file's format, or 0.
std::uint32_t DetectType(const Head& h, const std::string& path) {
  if (h.n == 0) return 0;
  if (h.Starts("BM") && h.n >= 26) return 97;
  if (h.Starts("GIF87a") || h.Starts("GIF89a")) return 98;
  if (h.n >= 3 && h.b[0] == 0xFF && h.b[1] == 0xD8 && h.b[2] == 0xFF) return 101;
  if (h.Starts("\x89PNG\r\n\x1a\n")) return 104;
  if (h.Starts("8BPS")) return 111;
  if (h.n >= 4 && h.b[0] == 0x59 && h.b[1] == 0xA6 && h.b[2] == 0x6A && h.b[3] == 0x95) return 105;
  if (h.Starts("II*\0") || h.Starts("MM\0*")) return 107;
  if (h.Starts("#define ")) return 108;
  if (h.Starts("/* XPM */")) return 109;
  if (h.n >= 8 && h.B16(4) == 0 && h.b[7] == 7 && h.b[6] == 0)
    return 110;  // X window dump, version 7
  if (h.Starts("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1")) {
    // A compound document: a FlashPix image, a Visio drawing or a slide show.
    const std::string lower = [&] {
      std::string l;
      for (char c : path) l += char(std::tolower(static_cast<unsigned char>(c)));
      return l;
    }();
    if (lower.ends_with(".fpx")) return 112;
    if (lower.ends_with(".vsd")) return 29;
    if (lower.ends_with(".ppt")) return 227;
    return 112;
  }
  if (h.Starts("RIFF") && (h.Starts("CDR", 8) || h.Starts("cdr", 8))) return 1;
  if (h.Starts("RIFF") && h.Starts("CMX1", 8)) return 3;
  if (h.Starts("AC10")) return 7;
  if (h.Starts("(DWF V")) return 28;
  if (h.Starts("%PDF")) return 20;
  if (h.Starts("%!") || (h.n >= 4 && h.U32(0) == 0xC6D3D0C5u)) return 24;
  if (h.Starts("\xFFWPC")) return 27;
  if (h.Starts("BEGMF") || h.Starts("BEGMETAFILE")) return 2;
  if (IsBinaryCgm(h)) return 2;
  if (IsWmf(h)) return 26;
  if (IsEmf(h)) return 26;
  if (IsDxf(h)) return 8;
  if (IsIges(h)) return 16;
  if (h.Starts("\xFF\xFF\x00\x00", 0) && h.n > 20) return 12;  // GEM metafile
  if (h.Starts("BEGIN_PIC") || h.Starts("NAPLPS")) return 18;
  if (IsHpgl(h)) return 15;
  if (IsPcx(h)) return 103;
  if (IsIco(h)) return 114;
  if (IsTga(h)) return 106;
  return 0;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) std::int32_t IMSGetFileTypeInstalled(
    std::int32_t, const char* path, const FilterSnifferRow* table, std::int32_t size, std::int32_t,
    std::int32_t) {
  if (!path || !table || size <= 0) return -1;
  Head h;
  if (FILE* f = std::fopen(path, "rb")) {
    h.n = std::fread(h.b, 1, sizeof h.b, f);
    std::fseek(f, 0, SEEK_END);
    const long end = std::ftell(f);
    h.size = end > 0 ? std::size_t(end) : 0;
    std::fclose(f);
  } else {
    return -1;
  }
  const std::uint32_t type = DetectType(h, path);
  if (type == 0) return -1;
  const std::int32_t rows = size / 8;
  for (std::int32_t i = 0; i < rows; ++i) {
    if ((table[i].word >> 24) == type && (table[i].word & 0xFF) == 8) return i;
  }
  return -1;
}
