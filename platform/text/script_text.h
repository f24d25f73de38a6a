// The character sets of the writing systems a text's bytes can be in. A text
// run's bytes are read in the character set of its font's script: Mac Roman
// for the Roman script, Mac Central European (the Latin letters of Polish,
// Czech, Slovak, Hungarian and the Baltic languages), Mac Greek, Mac Cyrillic,
// and the two-byte sets of Japanese (Shift-JIS), traditional Chinese (Big
// Five), Korean (EUC-KR) and simplified Chinese (GB 2312), where a lead byte
// and the trail byte after it are one character, and the one-byte sets of
// Arabic (Windows code page 1256), Hebrew (1255), Thai (874), Georgian
// (GEORGIAN-PS), Armenian (ARMSCII-8) and the Indic scripts Devanagari,
// Gurmukhi, Gujarati, Oriya, Bengali, Tamil, Telugu, Kannada and Malayalam
// (the ISCII layout, one for all of them: a code stands for the character at
// the same place of each script's Unicode block, where the script has one, and
// the danda is Devanagari's in all; a letter with a nukta that has no code of
// its own is its base letter's byte and the nukta's, and reads back as the two
// characters; ISCII's pairs, a code and the nukta's or the virama's, are one
// character: OM, the vocalic L, LL and RR and their vowel signs, the avagraha,
// Gurmukhi's RRA, and the explicit and soft halant, which read as the virama
// and a zero width non-joiner or joiner, so that Bengali khanda ta and the
// Malayalam chillus are kept as their consonant, the virama and the joiner).
// Hebrew and Arabic bytes are kept in logical order (the order they are typed
// and read); drawing puts them right to left. Scripts without a character set
// of their own here read their bytes as Mac Roman.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tb {

// Script codes, as the writing systems number them.
inline constexpr int kRomanScript = 0;
inline constexpr int kJapaneseScript = 1;
inline constexpr int kTradChineseScript = 2;
inline constexpr int kKoreanScript = 3;
inline constexpr int kArabicScript = 4;
inline constexpr int kHebrewScript = 5;
inline constexpr int kGreekScript = 6;
inline constexpr int kCyrillicScript = 7;
inline constexpr int kDevanagariScript = 9;
inline constexpr int kGurmukhiScript = 10;
inline constexpr int kGujaratiScript = 11;
inline constexpr int kOriyaScript = 12;
inline constexpr int kBengaliScript = 13;
inline constexpr int kTamilScript = 14;
inline constexpr int kTeluguScript = 15;
inline constexpr int kKannadaScript = 16;
inline constexpr int kMalayalamScript = 17;
inline constexpr int kThaiScript = 21;
inline constexpr int kGeorgianScript = 23;
inline constexpr int kArmenianScript = 24;
inline constexpr int kSimpChineseScript = 25;
inline constexpr int kCentralEuroScript = 29;

// The scripts with a character set here, in the order a text from elsewhere
// tries them: the first whose set holds a character takes it.
inline constexpr int kScriptsInTrialOrder[] = {
    kRomanScript,       kCentralEuroScript, kGreekScript,   kCyrillicScript, kJapaneseScript,
    kSimpChineseScript, kTradChineseScript, kKoreanScript,  kHebrewScript,   kArabicScript,
    kThaiScript,        kDevanagariScript,  kBengaliScript, kGurmukhiScript, kGujaratiScript,
    kOriyaScript,       kTamilScript,       kTeluguScript,  kKannadaScript,  kMalayalamScript,
    kGeorgianScript,    kArmenianScript};

// The script whose character set reads the bytes of `script`: the script
// itself when it has one here, otherwise Roman.
int TextScriptOf(int script);

// True for the scripts of two-byte character sets.
bool IsDoubleByteScript(int script);
// True for the scripts where a character can be two bytes: the two-byte
// sets, and the ISCII layout with its pairs.
bool HasTwoByteChars(int script);
// True when `byte` starts a two-byte character in the script.
bool IsLeadByte(int script, std::uint8_t byte);

// The character at `i` (one byte, or a lead byte and its trail byte as
// lead * 256 + trail, as an ISCII pair is too); advances `i` past it. A lead
// byte at the end, or before a byte that cannot follow it, is a character
// of its own.
std::uint16_t NextScriptChar(int script, std::string_view bytes, std::size_t& i);

// The Unicode character of a character code of the script; 0 when the code
// names none.
char32_t ScriptCharToUnicode(int script, std::uint16_t code);
// The joiner that follows the Unicode character of a code: a zero width
// non-joiner for ISCII's explicit halant, a zero width joiner for its soft
// halant; 0 for every other code.
char32_t ScriptCharJoiner(int script, std::uint16_t code);
// The bytes of a Unicode character in the script's character set (one, two,
// or three for a letter ISCII writes as consonant and soft halant); empty
// when the script has no code for it. A joiner alone has none: the halant
// pairs come from whole texts (Utf8ToScript).
std::string UnicodeToScriptChar(int script, char32_t cp);

// The bytes of `cp` typed right after `previous` (0: after nothing typed):
// as UnicodeToScriptChar, but in ISCII a joiner after the virama is the
// second byte of the halant pair, and a character whose first byte would
// make a pair with the one before (a nukta after candrabindu) has none.
std::string ScriptCharAfter(int script, char32_t previous, char32_t cp);

// Whole texts to and from UTF-8. Characters the script cannot hold become
// `replacement`.
std::string ScriptToUtf8(std::string_view bytes, int script);
std::string Utf8ToScript(std::string_view utf8, int script, char replacement = '?');

// The first script (in the trial order) whose character set holds every
// character of a UTF-8 text; -1 when none holds them all.
int FirstScriptHolding(std::string_view utf8);

// The offset of the character boundary at or before `offset` (an offset
// inside a two-byte character moves to its start), and the boundaries just
// before and after `offset`.
std::size_t CharBoundaryAtOrBefore(int script, std::string_view bytes, std::size_t offset);
std::size_t PreviousCharBoundary(int script, std::string_view bytes, std::size_t offset);
std::size_t NextCharBoundary(int script, std::string_view bytes, std::size_t offset);

// The script the keyboard types in (Roman until a text editor says): what
// is typed, and text that comes from other programs, arrives in its
// character set.
void SetKeyboardScript(int script);
int KeyboardScript();

}  // namespace tb
