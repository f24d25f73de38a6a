#include "platform/text/script_text.h"

#include <iconv.h>

#include <array>
#include <iterator>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/text/mac_roman.h"

namespace tb {
namespace {

// The Unicode characters of the codes 0x80..0xFF of Mac Greek (the codes
// below are ASCII). 0x9C is the euro sign, 0xFF the soft hyphen.
constexpr std::array<char16_t, 128> kMacGreek = {
    0x00C4, 0x00B9, 0x00B2, 0x00C9, 0x00B3, 0x00D6, 0x00DC, 0x0385,  // 80
    0x00E0, 0x00E2, 0x00E4, 0x0384, 0x00A8, 0x00E7, 0x00E9, 0x00E8,  // 88
    0x00EA, 0x00EB, 0x00A3, 0x2122, 0x00EE, 0x00EF, 0x2022, 0x00BD,  // 90
    0x2030, 0x00F4, 0x00F6, 0x00A6, 0x20AC, 0x00F9, 0x00FB, 0x00FC,  // 98
    0x2020, 0x0393, 0x0394, 0x0398, 0x039B, 0x039E, 0x03A0, 0x00DF,  // A0
    0x00AE, 0x00A9, 0x03A3, 0x03AA, 0x00A7, 0x2260, 0x00B0, 0x00B7,  // A8
    0x0391, 0x00B1, 0x2264, 0x2265, 0x00A5, 0x0392, 0x0395, 0x0396,  // B0
    0x0397, 0x0399, 0x039A, 0x039C, 0x03A6, 0x03AB, 0x03A8, 0x03A9,  // B8
    0x03AC, 0x039D, 0x00AC, 0x039F, 0x03A1, 0x2248, 0x03A4, 0x00AB,  // C0
    0x00BB, 0x2026, 0x00A0, 0x03A5, 0x03A7, 0x0386, 0x0388, 0x0153,  // C8
    0x2013, 0x2015, 0x201C, 0x201D, 0x2018, 0x2019, 0x00F7, 0x0389,  // D0
    0x038A, 0x038C, 0x038E, 0x03AD, 0x03AE, 0x03AF, 0x03CC, 0x038F,  // D8
    0x03CD, 0x03B1, 0x03B2, 0x03C8, 0x03B4, 0x03B5, 0x03C6, 0x03B3,  // E0
    0x03B7, 0x03B9, 0x03BE, 0x03BA, 0x03BB, 0x03BC, 0x03BD, 0x03BF,  // E8
    0x03C0, 0x03CE, 0x03C1, 0x03C3, 0x03C4, 0x03B8, 0x03C9, 0x03C2,  // F0
    0x03C7, 0x03C5, 0x03B6, 0x03CA, 0x03CB, 0x0390, 0x03B0, 0x00AD,  // F8
};

// The same for Mac Cyrillic (with the euro sign at 0xFF).
constexpr std::array<char16_t, 128> kMacCyrillic = {
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,  // 80
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,  // 88
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,  // 90
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,  // 98
    0x2020, 0x00B0, 0x0490, 0x00A3, 0x00A7, 0x2022, 0x00B6, 0x0406,  // A0
    0x00AE, 0x00A9, 0x2122, 0x0402, 0x0452, 0x2260, 0x0403, 0x0453,  // A8
    0x221E, 0x00B1, 0x2264, 0x2265, 0x0456, 0x00B5, 0x0491, 0x0408,  // B0
    0x0404, 0x0454, 0x0407, 0x0457, 0x0409, 0x0459, 0x040A, 0x045A,  // B8
    0x0458, 0x0405, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB,  // C0
    0x00BB, 0x2026, 0x00A0, 0x040B, 0x045B, 0x040C, 0x045C, 0x0455,  // C8
    0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0x00F7, 0x201E,  // D0
    0x040E, 0x045E, 0x040F, 0x045F, 0x2116, 0x0401, 0x0451, 0x044F,  // D8
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,  // E0
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,  // E8
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,  // F0
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x20AC,  // F8
};

// The Devanagari codes 0x80..0xFF of the ISCII layout (IS 13194:1991):
// signs, vowels, consonants, vowel signs, virama, nukta, danda and digits
// from 0xA1, in the order the Unicode block took from it. 0 where a code
// names no character (the invisible consonant, the attribute and extension
// codes, and the unused codes).
constexpr std::array<char16_t, 128> kIsciiDevanagari = {
    0,      0,      0,      0,      0,      0,      0,      0,       // 80
    0,      0,      0,      0,      0,      0,      0,      0,       // 88
    0,      0,      0,      0,      0,      0,      0,      0,       // 90
    0,      0,      0,      0,      0,      0,      0,      0,       // 98
    0,      0x0901, 0x0902, 0x0903, 0x0905, 0x0906, 0x0907, 0x0908,  // A0
    0x0909, 0x090A, 0x090B, 0x090E, 0x090F, 0x0910, 0x090D, 0x0912,  // A8
    0x0913, 0x0914, 0x0911, 0x0915, 0x0916, 0x0917, 0x0918, 0x0919,  // B0
    0x091A, 0x091B, 0x091C, 0x091D, 0x091E, 0x091F, 0x0920, 0x0921,  // B8
    0x0922, 0x0923, 0x0924, 0x0925, 0x0926, 0x0927, 0x0928, 0x0929,  // C0
    0x092A, 0x092B, 0x092C, 0x092D, 0x092E, 0x092F, 0x095F, 0x0930,  // C8
    0x0931, 0x0932, 0x0933, 0x0934, 0x0935, 0x0936, 0x0937, 0x0938,  // D0
    0x0939, 0,      0x093E, 0x093F, 0x0940, 0x0941, 0x0942, 0x0943,  // D8
    0x0946, 0x0947, 0x0948, 0x0945, 0x094A, 0x094B, 0x094C, 0x0949,  // E0
    0x094D, 0x093C, 0x0964, 0,      0,      0,      0,      0,       // E8
    0,      0x0966, 0x0967, 0x0968, 0x0969, 0x096A, 0x096B, 0x096C,  // F0
    0x096D, 0x096E, 0x096F, 0,      0,      0,      0,      0,       // F8
};

// The danda, which every Indic script writes with the Devanagari one.
constexpr char16_t kDanda = 0x0964;

// The scripts of the ISCII layout. Their Unicode blocks follow Devanagari's
// order, so a code stands for the character at the same place in the
// script's block as the Devanagari character in Devanagari's, where the
// script has that character: bit k of `codes` (0x80..0xBF in the first
// word, 0xC0..0xFF in the second) says whether code 0x80 + k names one. The
// places Unicode gave another character (Malayalam's archaic II where
// Devanagari has YYA, its circular virama where the nukta is) are not codes
// of the script. Bit k of `nuktaLetters` says whether the character at
// 0x58 + k of the block is a letter with a nukta that ISCII has no code for
// and writes as its base letter and the nukta. Bit k of `pairs` says whether
// the script has the character of kIsciiPairs[k].
struct IsciiScript {
  int script;
  char32_t block;
  std::uint64_t codes[2];
  std::uint8_t nuktaLetters;
  std::uint16_t pairs;
};

// The characters ISCII writes as two codes, the second the nukta's: a code
// and the character at `place` of the script's block it stands for then
// (OM, the vocalic L, LL and RR and their vowel signs, the avagraha after
// the danda, and Gurmukhi's RRA after DDA).
struct IsciiPair {
  std::uint8_t first;
  char16_t place;
};
constexpr IsciiPair kIsciiPairs[] = {
    {0xA1, 0x50}, {0xA6, 0x0C}, {0xA7, 0x61}, {0xAA, 0x60}, {0xDB, 0x62},
    {0xDC, 0x63}, {0xDF, 0x44}, {0xEA, 0x3D}, {0xBF, 0x5C},
};

constexpr IsciiScript kIsciiScripts[] = {
    {kDevanagariScript, 0x0900, {0xFFFFFFFE00000000, 0x07FE07FFFDFFFFFF}, 0x7F, 0xFF},
    {kBengaliScript, 0x0980, {0xFFFB37FE00000000, 0x07FE0766FDE2FF7F}, 0x30, 0xFE},
    {kGurmukhiScript, 0x0A00, {0xFFFB33FE00000000, 0x07FE07667DB6BF7F}, 0x4E, 0x100},
    {kGujaratiScript, 0x0A80, {0xFFFF77FE00000000, 0x07FE07EEFDF6BF7F}, 0, 0xFF},
    {kOriyaScript, 0x0B00, {0xFFFB37FE00000000, 0x07FE0766FDF6FF7F}, 0x30, 0xFE},
    {kTamilScript, 0x0B80, {0x358BBBFC00000000, 0x07FE05777DFFB1C6}, 0, 0x01},
    {kTeluguScript, 0x0C00, {0xFFFBBFFE00000000, 0x07FE0777FDFFBF7F}, 0, 0xFE},
    {kKannadaScript, 0x0C80, {0xFFFBBFFE00000000, 0x07FE0777FDF7BF7F}, 0, 0xFE},
    {kMalayalamScript, 0x0D00, {0xFFFBBFFE00000000, 0x07FE0577FDFFBFFF}, 0, 0xFE},
};

// The codes 0x80..0xFF of an ISCII script, as kIsciiDevanagari is for
// Devanagari.
constexpr std::array<char16_t, 128> IsciiHighHalf(const IsciiScript& s) {
  std::array<char16_t, 128> t{};
  for (std::size_t k = 0; k < t.size(); ++k) {
    const char16_t dev = kIsciiDevanagari[k];
    if (dev == 0 || !(s.codes[k / 64] >> (k % 64) & 1)) continue;
    t[k] = dev == kDanda ? dev : static_cast<char16_t>(dev - 0x0900 + s.block);
  }
  return t;
}

template <std::size_t... I>
constexpr std::array<std::array<char16_t, 128>, sizeof...(I)> IsciiHighHalves(
    std::index_sequence<I...>) {
  return {IsciiHighHalf(kIsciiScripts[I])...};
}

constexpr auto kIsciiHighHalves =
    IsciiHighHalves(std::make_index_sequence<std::size(kIsciiScripts)>());
static_assert(kIsciiHighHalves[0] == kIsciiDevanagari,
              "the Devanagari bits name every Devanagari code");

const IsciiScript* IsciiScriptOf(int script) {
  for (const IsciiScript& s : kIsciiScripts)
    if (s.script == script) return &s;
  return nullptr;
}

// The ISCII nukta code: the letters with a nukta that have no code of their
// own are written as their base letter followed by it.
constexpr std::uint8_t kIsciiNukta = 0xE9;

// The ISCII virama code. Written twice it is the explicit halant (the
// virama and a zero width non-joiner: the consonant before it keeps its
// virama where it would join the next one); followed by the nukta code it
// is the soft halant (the virama and a zero width joiner: the consonant's
// half or dead form, as Bengali's khanda ta and Malayalam's chillus are).
constexpr std::uint8_t kIsciiVirama = 0xE8;
constexpr char32_t kZwnj = 0x200C;
constexpr char32_t kZwj = 0x200D;

// The danda code, and the double danda ISCII writes as two of them.
constexpr std::uint8_t kIsciiDanda = 0xEA;
constexpr char32_t kDoubleDanda = 0x0965;

// The Unicode character of the ISCII pair `first`, `second` in the script
// (for the halant pairs, the virama); 0 when the two are not a pair there.
char32_t IsciiPairChar(const IsciiScript& s, std::uint8_t first, std::uint8_t second) {
  if (first == kIsciiVirama && (second == kIsciiVirama || second == kIsciiNukta))
    return s.block + 0x4D;
  // Two dandas are the double danda, Devanagari's in every script as the
  // danda is.
  if (first == kIsciiDanda && second == kIsciiDanda) return kDoubleDanda;
  if (second != kIsciiNukta) return 0;
  for (std::size_t k = 0; k < std::size(kIsciiPairs); ++k)
    if (kIsciiPairs[k].first == first && (s.pairs >> k & 1)) return s.block + kIsciiPairs[k].place;
  return 0;
}

// The letters that have a code of their own in Unicode but are a consonant,
// the virama and a zero width joiner in ISCII (and in the Unicode text
// before they had one): Bengali khanda ta and the Malayalam chillus.
struct JoinedLetter {
  char32_t letter, consonant;
};
constexpr JoinedLetter kJoinedLetters[] = {
    {0x09CE, 0x09A4},  // khanda ta: ta
    {0x0D7A, 0x0D23},  // chillu NN: nna
    {0x0D7B, 0x0D28},  // chillu N: na
    {0x0D7C, 0x0D30},  // chillu RR: ra
    {0x0D7D, 0x0D32},  // chillu L: la
    {0x0D7E, 0x0D33},  // chillu LL: lla
    {0x0D7F, 0x0D15},  // chillu K: ka
};

// The consonant of a letter the ISCII script writes as consonant + soft
// halant; 0 for any other character.
char32_t JoinedLetterConsonant(const IsciiScript& s, char32_t cp) {
  for (const JoinedLetter& j : kJoinedLetters)
    if (j.letter == cp && j.consonant - s.block < 0x80) return j.consonant;
  return 0;
}

// The base letter of a letter with a nukta that the ISCII script writes as
// base + nukta (in Devanagari U+0958..U+095E, and the letters at the same
// places of the other blocks that are one); 0 for any other character.
char32_t NuktaLetterBase(const IsciiScript& s, char32_t cp) {
  constexpr char16_t kBases[] = {0x15, 0x16, 0x17, 0x1C, 0x21, 0x22, 0x2B};
  if (cp < s.block + 0x58 || cp > s.block + 0x5E) return 0;
  const auto k = static_cast<std::size_t>(cp - s.block - 0x58);
  return s.nuktaLetters >> k & 1 ? s.block + kBases[k] : 0;
}

// The one-byte sets that the system's converter holds: their script, the
// converter's name and another name it may go by.
struct SingleByteSet {
  int script;
  const char* iconvName;
  const char* otherName;
};

constexpr SingleByteSet kSingleByteSets[] = {
    {kCentralEuroScript, "MAC-CENTRALEUROPE", "MAC-CENTRALEUROPE"},
    {kArabicScript, "CP1256", "WINDOWS-1256"},
    {kHebrewScript, "CP1255", "WINDOWS-1255"},
    {kThaiScript, "CP874", "WINDOWS-874"},
    {kGeorgianScript, "GEORGIAN-PS", "GEORGIAN-PS"},
    {kArmenianScript, "ARMSCII-8", "ARMSCII8"},
};

// The Unicode characters of the codes 0x80..0xFF of a one-byte set, read
// once through iconv, one byte at a time (the Hebrew converter would join a
// letter and the point after it into one character); 0 where a code names
// none.
const std::array<char16_t, 128>& HighHalfOf(const SingleByteSet& set) {
  static std::array<char16_t, 128> tables[std::size(kSingleByteSets)];
  static std::once_flag once[std::size(kSingleByteSets)];
  const std::size_t k = static_cast<std::size_t>(&set - kSingleByteSets);
  std::call_once(once[k], [&set, &t = tables[k]] {
    t.fill(0);
    iconv_t cd = iconv_open("UTF-32LE", set.iconvName);
    if (cd == reinterpret_cast<iconv_t>(-1)) cd = iconv_open("UTF-32LE", set.otherName);
    if (cd == reinterpret_cast<iconv_t>(-1)) return;
    for (int b = 0x80; b <= 0xFF; ++b) {
      char in[1] = {static_cast<char>(b)};
      unsigned char out[16] = {};
      char* ip = in;
      char* op = reinterpret_cast<char*>(out);
      std::size_t il = 1, ol = sizeof out;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
      if (iconv(cd, &ip, &il, &op, &ol) == static_cast<std::size_t>(-1) || il != 0) continue;
      // A letter held back for a point that might follow comes out here.
      if (iconv(cd, nullptr, nullptr, &op, &ol) == static_cast<std::size_t>(-1)) continue;
      if (sizeof out - ol != 4) continue;
      const char32_t cp = out[0] | out[1] << 8 | out[2] << 16 | char32_t(out[3]) << 24;
      if (cp == 0 || cp > 0xFFFF) continue;
      t[static_cast<std::size_t>(b - 0x80)] = static_cast<char16_t>(cp);
    }
    iconv_close(cd);
  });
  return tables[k];
}

const std::array<char16_t, 128>* HighHalf(int script) {
  if (script == kGreekScript) return &kMacGreek;
  if (script == kCyrillicScript) return &kMacCyrillic;
  if (const IsciiScript* iscii = IsciiScriptOf(script))
    return &kIsciiHighHalves[static_cast<std::size_t>(iscii - kIsciiScripts)];
  for (const SingleByteSet& set : kSingleByteSets)
    if (set.script == script) return &HighHalfOf(set);
  return nullptr;
}

// A two-byte character set: its converter's name, the bytes that start a
// two-byte character and the bytes that can follow them.
struct DoubleByteSet {
  int script;
  const char* iconvName;
  const char* otherName;
  bool (*isLead)(std::uint8_t);
  bool (*isTrail)(std::uint8_t);
};

constexpr DoubleByteSet kDoubleByteSets[] = {
    // Shift-JIS.
    {kJapaneseScript, "SHIFT_JIS", "SJIS",
     [](std::uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); },
     [](std::uint8_t b) { return b >= 0x40 && b <= 0xFC && b != 0x7F; }},
    // Big Five.
    {kTradChineseScript, "BIG5", "BIG-5", [](std::uint8_t b) { return b >= 0xA1 && b <= 0xFC; },
     [](std::uint8_t b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0xA1 && b <= 0xFE); }},
    // KS X 1001 in its EUC form.
    {kKoreanScript, "EUC-KR", "EUCKR", [](std::uint8_t b) { return b >= 0xA1 && b <= 0xFE; },
     [](std::uint8_t b) { return b >= 0xA1 && b <= 0xFE; }},
    // GB 2312 in its EUC form.
    {kSimpChineseScript, "EUC-CN", "GB2312", [](std::uint8_t b) { return b >= 0xA1 && b <= 0xF7; },
     [](std::uint8_t b) { return b >= 0xA1 && b <= 0xFE; }},
};

const DoubleByteSet* DoubleByteSetOf(int script) {
  for (const DoubleByteSet& set : kDoubleByteSets)
    if (set.script == script) return &set;
  return nullptr;
}

// The two-byte characters of a set, read once through iconv: Unicode by
// code and codes by Unicode.
struct DoubleByteTables {
  std::vector<char16_t> toUnicode = std::vector<char16_t>(65536, 0);
  std::unordered_map<char32_t, std::uint16_t> fromUnicode;
};

const DoubleByteTables& TablesOf(const DoubleByteSet& set) {
  static DoubleByteTables tables[std::size(kDoubleByteSets)];
  static std::once_flag once[std::size(kDoubleByteSets)];
  const std::size_t k = static_cast<std::size_t>(&set - kDoubleByteSets);
  std::call_once(once[k], [&set, &t = tables[k]] {
    iconv_t cd = iconv_open("UTF-32LE", set.iconvName);
    if (cd == reinterpret_cast<iconv_t>(-1)) cd = iconv_open("UTF-32LE", set.otherName);
    if (cd == reinterpret_cast<iconv_t>(-1)) return;
    for (int lead = 0x80; lead <= 0xFF; ++lead) {
      if (!set.isLead(static_cast<std::uint8_t>(lead))) continue;
      for (int trail = 0x40; trail <= 0xFF; ++trail) {
        if (!set.isTrail(static_cast<std::uint8_t>(trail))) continue;
        char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
        unsigned char out[8] = {};
        char* ip = in;
        char* op = reinterpret_cast<char*>(out);
        std::size_t il = 2, ol = sizeof out;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        if (iconv(cd, &ip, &il, &op, &ol) == static_cast<std::size_t>(-1) || il != 0 || ol != 4)
          continue;
        const char32_t cp = out[0] | out[1] << 8 | out[2] << 16 | char32_t(out[3]) << 24;
        if (cp == 0 || cp > 0xFFFF) continue;
        const auto code = static_cast<std::uint16_t>(lead << 8 | trail);
        t.toUnicode[code] = static_cast<char16_t>(cp);
        t.fromUnicode.emplace(cp, code);  // the first code of a character wins
      }
    }
    iconv_close(cd);
  });
  return tables[k];
}

// One byte of a two-byte script's character set: ASCII, and in Japanese
// the half-width katakana and the three symbols at the top.
char32_t SingleByteOf(int script, std::uint8_t b) {
  if (b < 0x80) return b;
  if (script != kJapaneseScript) return 0;
  if (b >= 0xA1 && b <= 0xDF) return 0xFF61 + (b - 0xA1);
  switch (b) {
    case 0xA0:
      return 0x00A0;
    case 0xFD:
      return 0x00A9;
    case 0xFE:
      return 0x2122;
    case 0xFF:
      return 0x2026;
    default:
      return 0;
  }
}

// One UTF-8 sequence at `i`, advancing `i`; -1 for a malformed one (one
// byte skipped).
long NextUtf8(std::string_view s, std::size_t& i) {
  const auto b0 = static_cast<unsigned char>(s[i++]);
  if (b0 < 0x80) return b0;
  int extra = (b0 & 0xE0) == 0xC0 ? 1 : (b0 & 0xF0) == 0xE0 ? 2 : (b0 & 0xF8) == 0xF0 ? 3 : -1;
  if (extra < 0) return -1;
  char32_t cp = b0 & (0x3F >> extra);
  const char32_t min = extra == 1 ? 0x80 : extra == 2 ? 0x800 : 0x10000;
  std::size_t j = i;
  for (int k = 0; k < extra; ++k, ++j) {
    if (j >= s.size() || (static_cast<unsigned char>(s[j]) & 0xC0) != 0x80) return -1;
    cp = cp << 6 | (static_cast<unsigned char>(s[j]) & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return -1;
  i = j;
  return static_cast<long>(cp);
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

}  // namespace

namespace {
int gKeyboardScript = kRomanScript;
}  // namespace

void SetKeyboardScript(int script) { gKeyboardScript = TextScriptOf(script); }
int KeyboardScript() { return gKeyboardScript; }

int TextScriptOf(int script) {
  if (HighHalf(script) || DoubleByteSetOf(script)) return script;
  return kRomanScript;
}

bool IsDoubleByteScript(int script) { return DoubleByteSetOf(script) != nullptr; }

bool IsLeadByte(int script, std::uint8_t byte) {
  const DoubleByteSet* set = DoubleByteSetOf(script);
  return set && set->isLead(byte);
}

bool HasTwoByteChars(int script) {
  return DoubleByteSetOf(script) != nullptr || IsciiScriptOf(script) != nullptr;
}

std::uint16_t NextScriptChar(int script, std::string_view bytes, std::size_t& i) {
  const auto b = static_cast<std::uint8_t>(bytes[i++]);
  if (const IsciiScript* iscii = IsciiScriptOf(script)) {
    if (i < bytes.size() && IsciiPairChar(*iscii, b, static_cast<std::uint8_t>(bytes[i])))
      return static_cast<std::uint16_t>(b << 8 | static_cast<std::uint8_t>(bytes[i++]));
    return b;
  }
  const DoubleByteSet* set = DoubleByteSetOf(script);
  if (set && set->isLead(b) && i < bytes.size() &&
      set->isTrail(static_cast<std::uint8_t>(bytes[i])))
    return static_cast<std::uint16_t>(b << 8 | static_cast<std::uint8_t>(bytes[i++]));
  return b;
}

char32_t ScriptCharToUnicode(int script, std::uint16_t code) {
  script = TextScriptOf(script);
  if (const DoubleByteSet* set = DoubleByteSetOf(script)) {
    if (code < 0x100) return SingleByteOf(script, static_cast<std::uint8_t>(code));
    return TablesOf(*set).toUnicode[code];
  }
  if (code > 0xFF) {
    const IsciiScript* iscii = IsciiScriptOf(script);
    return iscii ? IsciiPairChar(*iscii, static_cast<std::uint8_t>(code >> 8),
                                 static_cast<std::uint8_t>(code & 0xFF))
                 : 0;
  }
  if (const auto* high = HighHalf(script)) return code < 0x80 ? code : (*high)[code - 0x80];
  return MacRomanToUnicode(static_cast<std::uint8_t>(code));
}

char32_t ScriptCharJoiner(int script, std::uint16_t code) {
  if (!IsciiScriptOf(TextScriptOf(script)) || code >> 8 != kIsciiVirama) return 0;
  if ((code & 0xFF) == kIsciiVirama) return kZwnj;
  return (code & 0xFF) == kIsciiNukta ? kZwj : 0;
}

std::string UnicodeToScriptChar(int script, char32_t cp) {
  script = TextScriptOf(script);
  if (cp < 0x80) return std::string(1, static_cast<char>(cp));
  if (const DoubleByteSet* set = DoubleByteSetOf(script)) {
    for (int b = 0x80; b <= 0xFF; ++b)
      if (SingleByteOf(script, static_cast<std::uint8_t>(b)) == cp)
        return std::string(1, static_cast<char>(b));
    const auto& from = TablesOf(*set).fromUnicode;
    auto it = from.find(cp);
    if (it == from.end()) return {};
    return {static_cast<char>(it->second >> 8), static_cast<char>(it->second & 0xFF)};
  }
  if (const auto* high = HighHalf(script)) {
    for (std::size_t k = 0; k < high->size(); ++k)
      if ((*high)[k] == cp) return std::string(1, static_cast<char>(0x80 + k));
    const IsciiScript* iscii = IsciiScriptOf(script);
    if (!iscii) return {};
    if (const char32_t base = NuktaLetterBase(*iscii, cp))
      return UnicodeToScriptChar(script, base) + static_cast<char>(kIsciiNukta);
    for (std::size_t k = 0; k < std::size(kIsciiPairs); ++k)
      if ((iscii->pairs >> k & 1) && cp == iscii->block + kIsciiPairs[k].place)
        return {static_cast<char>(kIsciiPairs[k].first), static_cast<char>(kIsciiNukta)};
    if (cp == kDoubleDanda) return {static_cast<char>(kIsciiDanda), static_cast<char>(kIsciiDanda)};
    if (const char32_t consonant = JoinedLetterConsonant(*iscii, cp))
      return UnicodeToScriptChar(script, consonant) + static_cast<char>(kIsciiVirama) +
             static_cast<char>(kIsciiNukta);
    return {};
  }
  const int mac = UnicodeToMacRoman(cp);
  if (mac < 0) return {};
  return std::string(1, static_cast<char>(mac));
}

std::string ScriptToUtf8(std::string_view bytes, int script) {
  script = TextScriptOf(script);
  if (script == kRomanScript) return MacRomanToUtf8(bytes);
  std::string out;
  for (std::size_t i = 0; i < bytes.size();) {
    const std::uint16_t code = NextScriptChar(script, bytes, i);
    const char32_t cp = ScriptCharToUnicode(script, code);
    AppendUtf8(out, cp == 0 && bytes[i - 1] != 0 ? U'\uFFFD' : cp);
    if (const char32_t joiner = ScriptCharJoiner(script, code)) AppendUtf8(out, joiner);
  }
  return out;
}

std::string Utf8ToScript(std::string_view utf8, int script, char replacement) {
  script = TextScriptOf(script);
  if (script == kRomanScript) return Utf8ToMacRoman(utf8, replacement);
  const IsciiScript* iscii = IsciiScriptOf(script);
  std::string out;
  // In ISCII, whether the last byte written is a character on its own (not
  // the second of a pair): a joiner after a lone virama makes the halant
  // pairs, and a byte that would make a pair with it is not held.
  bool lastAlone = false;
  for (std::size_t i = 0; i < utf8.size();) {
    const long cp = NextUtf8(utf8, i);
    std::string bytes = cp < 0 ? std::string() : UnicodeToScriptChar(script, char32_t(cp));
    bool joined = false;  // the bytes end a pair with the last one
    if (iscii) {
      const auto last = out.empty() ? 0 : static_cast<std::uint8_t>(out.back());
      if ((cp == long(kZwnj) || cp == long(kZwj)) && lastAlone && last == kIsciiVirama) {
        bytes.assign(1, static_cast<char>(cp == long(kZwnj) ? kIsciiVirama : kIsciiNukta));
        joined = true;
      } else if (!bytes.empty() && lastAlone &&
                 IsciiPairChar(*iscii, last, static_cast<std::uint8_t>(bytes[0]))) {
        // Two dandas written one after the other are the double danda, as
        // ISCII reads them; any other pair the two would make is not held.
        if (last == kIsciiDanda && bytes == std::string(1, static_cast<char>(kIsciiDanda)))
          joined = true;
        else
          bytes.clear();
      }
    }
    if (bytes.empty()) bytes.assign(1, replacement);
    out += bytes;
    lastAlone = iscii && !joined &&
                (bytes.size() < 2 ||
                 !IsciiPairChar(*iscii, static_cast<std::uint8_t>(bytes[bytes.size() - 2]),
                                static_cast<std::uint8_t>(bytes.back())));
  }
  return out;
}

std::string ScriptCharAfter(int script, char32_t previous, char32_t cp) {
  if (previous == 0 || !IsciiScriptOf(TextScriptOf(script))) return UnicodeToScriptChar(script, cp);
  std::string before;
  AppendUtf8(before, previous);
  std::string both = before;
  AppendUtf8(both, cp);
  // What the two write together, less what the first writes alone; a
  // character not held is a NUL, which no character's bytes hold.
  const std::string alone = Utf8ToScript(before, script, '\0');
  std::string bytes = Utf8ToScript(both, script, '\0').substr(alone.size());
  if (bytes.find('\0') != std::string::npos) bytes.clear();
  return bytes;
}

// The text as the ISCII script's set gives it back: each letter with a
// nukta written as its base letter and the nukta sign, and each letter
// written with the soft halant as its consonant, the virama and the joiner.
std::string AsIsciiGivesItBack(std::string_view utf8, const IsciiScript& s) {
  std::string out;
  for (std::size_t i = 0; i < utf8.size();) {
    const std::size_t at = i;
    const long cp = NextUtf8(utf8, i);
    if (const char32_t base = cp < 0 ? 0 : NuktaLetterBase(s, char32_t(cp))) {
      AppendUtf8(out, base);
      AppendUtf8(out, s.block + 0x3C);
    } else if (const char32_t c = cp < 0 ? 0 : JoinedLetterConsonant(s, char32_t(cp))) {
      AppendUtf8(out, c);
      AppendUtf8(out, s.block + 0x4D);
      AppendUtf8(out, kZwj);
    } else {
      out.append(utf8.substr(at, i - at));
    }
  }
  return out;
}

int FirstScriptHolding(std::string_view utf8) {
  for (int script : kScriptsInTrialOrder) {
    const std::string back = ScriptToUtf8(Utf8ToScript(utf8, script), script);
    if (back == utf8) return script;
    const IsciiScript* iscii = IsciiScriptOf(script);
    if (iscii && back == AsIsciiGivesItBack(utf8, *iscii)) return script;
  }
  return -1;
}

std::size_t CharBoundaryAtOrBefore(int script, std::string_view bytes, std::size_t offset) {
  if (offset >= bytes.size() || !HasTwoByteChars(script)) return offset;
  std::size_t i = 0;
  while (i < offset) {
    std::size_t next = i;
    NextScriptChar(script, bytes, next);
    if (next > offset) return i;
    i = next;
  }
  return offset;
}

std::size_t PreviousCharBoundary(int script, std::string_view bytes, std::size_t offset) {
  if (offset == 0) return 0;
  return CharBoundaryAtOrBefore(script, bytes, std::min(offset, bytes.size()) - 1);
}

std::size_t NextCharBoundary(int script, std::string_view bytes, std::size_t offset) {
  if (offset >= bytes.size()) return bytes.size();
  std::size_t i = CharBoundaryAtOrBefore(script, bytes, offset);
  NextScriptChar(script, bytes, i);
  return i;
}

}  // namespace tb
