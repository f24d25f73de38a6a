/*
 * Keeps the current pair of separators in g_separators and can replace it with the locale's.
 * LocaleSeparators turns the locale's texts into characters, marking an unusable one with a digit;
 * such a pair becomes current only once ChooseSeparators has accepted it or put the point pair in
 * its place.
 */
#include "platform/text/number_separators.h"

#include <langinfo.h>
#include <locale.h>

#include <string>

#include "platform/text/mac_roman.h"

namespace tb {
namespace {

NumberSeparators g_separators = kPointSeparators;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// One Mac Roman character from a UTF-8 text, or -1.
int SingleMacRomanChar(std::string_view utf8) {
  std::string mac = Utf8ToMacRoman(utf8, '\0');
  // Utf8ToMacRoman writes '\0' for what it cannot convert, so a NUL counts as a character only
  // when the input was itself one NUL byte.
  if (mac.size() != 1 || (mac[0] == '\0' && utf8 != std::string_view("\0", 1))) return -1;
  return static_cast<unsigned char>(mac[0]);
}

}  // namespace

NumberSeparators GetNumberSeparators() { return g_separators; }
void SetNumberSeparators(NumberSeparators s) { g_separators = s; }

NumberSeparators ChooseSeparators(NumberSeparators l) {
  bool decimalOk = !IsDigit(l.decimal) && l.decimal != '\0' && l.decimal != '-';
  bool thousandsOk = !IsDigit(l.thousands) && l.thousands != '-';
  if (decimalOk && thousandsOk && l.decimal != l.thousands) return l;
  return kPointSeparators;
}

NumberSeparators SeparatorsFromLocaleTexts(std::string_view decimal, std::string_view thousands) {
  NumberSeparators s;
  int d = decimal.empty() ? -1 : SingleMacRomanChar(decimal);
  // A digit stands in for "invalid": ChooseSeparators rejects it.
  s.decimal = d < 0 ? '0' : static_cast<char>(d);
  int t = thousands.empty() ? 0 : SingleMacRomanChar(thousands);
  s.thousands = t < 0 ? '0' : static_cast<char>(t);
  return s;
}

NumberSeparators LocaleSeparators() {
  locale_t loc = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(0));
  if (loc == static_cast<locale_t>(0)) return kPointSeparators;
  // Copied into strings because the texts belong to loc and may not be used after freelocale.
  std::string decimal = nl_langinfo_l(RADIXCHAR, loc);
  std::string thousands = nl_langinfo_l(THOUSEP, loc);
  freelocale(loc);
  return SeparatorsFromLocaleTexts(decimal, thousands);
}

bool SyncNumberSeparatorsWithLocale() {
  NumberSeparators fromLocale = LocaleSeparators();
  // Compares the pair as read, so a refused pair answers true even when the point separators were
  // already set.
  if (fromLocale == g_separators) return false;
  g_separators = ChooseSeparators(fromLocale);
  return true;
}

}  // namespace tb
