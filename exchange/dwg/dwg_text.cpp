// Texts of the file: the conversion of characters between the drawing's code
// page and the program's character set, the decoding of formatted text (its
// inline codes, "%%" symbols and "\U+" characters) into styled runs, text
// styles mapped to the platform's fonts, and the TEXT, ATTDEF, ATTRIB and
// MTEXT entities.
//
// The program's character set is Mac Roman (the degree sign is 161, the
// plus-minus sign 177, the diameter sign 191 and the non-breaking space
// 202); the toolkit knows it as the side of "ansi_1252": without that page
// in "adinit.dat" texts are taken over unchanged.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <string_view>
#include <vector>

#include "attributes/attribute_tables.h"
#include "attributes/document_binding.h"
#include "core/drawing_colors.h"
#include "core/layout.h"
#include "core/number_text.h"
#include "core/picture_helpers.h"
#include "document/element_kind.h"
#include "document/element_placement.h"
#include "document/element_record.h"
#include "document/group_tool.h"
#include "document/layer_handler.h"
#include "document/main_document.h"
#include "document/symbol_entries.h"
#include "exchange/dwg/dwg_build.h"
#include "exchange/dwg/dwg_import.h"
#include "platform/cadkit/toolkit.h"
#include "platform/fonts/font_numbers.h"
#include "platform/fonts/script_fonts.h"
#include "platform/text/mac_roman.h"
#include "platform/text/script_text.h"
#include "platform/textedit/textedit.h"
#include "tools2d/one_line_text.h"
#include "tools2d/text_block_tool.h"

using namespace dwgimp;

namespace {

constexpr std::size_t kMaxTextBytes = 32767;

std::int16_t DrawingCodePage(TExpImpAD& t) {
  if (!t.drawing) return -1;
  const std::string name = cad::DwgHeaderVars(*t.drawing).GetString("$DWGCODEPAGE", "ANSI_1252");
  const std::int16_t page = cad::DwgCodePageIndex(name);
  return page >= 0 ? page : cad::DwgCodePageIndex("ANSI_1252");
}

void AppendCodeEscape(std::string& out, std::uint32_t code) {
  char hex[16];
  std::snprintf(hex, sizeof hex, "\\U+%04X", static_cast<unsigned>(code & 0xFFFF));
  out += hex;
}

// Appends `piece` when the whole of it still fits.
bool AppendWhole(std::string& out, std::string_view piece) {
  if (out.size() + piece.size() > kMaxTextBytes) return false;
  out += piece;
  return true;
}

bool SameStyle(const TADTextStyle& a, const TADTextStyle& b) {
  return a.font == b.font && a.face == b.face && a.size == b.size &&
         std::equal(a.colour, a.colour + 3, b.colour);
}

void NoteColour(TExpImpAD& t, const tb::RGBColor& colour) {
  if (!t.document) return;
  if (TAttributeTables* tables = DocumentAttributeTables(*t.document)) {
    tables->FindOrAddAttributeEntry(kColoursTable, &colour, true);
  }
}

// A whole real (no characters left over), or nothing.
bool ReadReal(std::string_view s, double& out) {
  if (s.empty()) return false;
  const char* end = s.data() + s.size();
  auto [p, ec] = std::from_chars(s.data(), end, out);
  return ec == std::errc() && p == end;
}
bool ReadInteger(std::string_view s, long& out) {
  if (s.empty()) return false;
  const char* end = s.data() + s.size();
  auto [p, ec] = std::from_chars(s.data(), end, out);
  return ec == std::errc() && p == end;
}

bool IsHexDigit(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

// World length of one point of text size at the drawing's scale.
double WorldPerPoint(TExpImpAD& t) {
  auto* tool = dynamic_cast<TOneLineTextTool*>(Tool(t, kOneLineTextKind));
  const double w = tool ? tool->WorldPerPoint() : 1.0;
  return w > 0 ? w : 1.0;
}

std::int16_t HeightToPoints(TExpImpAD& t, double worldHeight) {
  return ClampScaleFactor(std::round(worldHeight / WorldPerPoint(t)));
}

// The platform font of a style's font file, "" or unknown: 0.
std::int16_t FontOfFontFile(std::string_view file) {
  std::string name(file);
  const std::size_t bar = name.find('|');
  if (bar != std::string::npos) name.resize(bar);
  const std::size_t slash = name.find_last_of("/\\");
  if (slash != std::string::npos) name.erase(0, slash + 1);
  const std::size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  while (!name.empty() && name.back() == ' ') name.pop_back();
  if (name.empty()) return 0;
  return tb::FontNumberOf(name);
}

// The style record of a handle when it can be fetched and is not purged.
bool FetchStyle(TExpImpAD& t, cad::Handle handle, cad::TextStyleRecord& out) {
  return t.drawing && handle != 0 && cad::DwgTextStyleByHandle(*t.drawing, handle, out) &&
         !out.purged;
}

std::uint8_t WidthFace(double widthFactor) {
  if (widthFactor > 1) return 64;
  if (widthFactor < 1) return 32;
  return 0;
}

}  // namespace

// ---- Characters --------------------------------------------------------------

void ConvertDwgTextString(TExpImpAD& t, std::string& text, bool toDrawing) {
  if (text.empty() || cad::DwgCodePageIndex("ansi_1252") < 0) return;
  const std::int16_t page = DrawingCodePage(t);
  if (page < 0) return;
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    std::string piece;
    std::size_t used = 1;
    std::uint32_t code = 0;
    if (toDrawing) {
      const auto c = static_cast<std::uint8_t>(text[i]);
      const char32_t cp = tb::MacRomanToUnicode(c);
      std::string bytes;
      if (cp == static_cast<char32_t>(-1)) {
        piece.assign(1, text[i]);
      } else if (cad::DwgCodeToCodePageChar(page, cp, bytes)) {
        piece = bytes;
      } else {
        piece.clear();
        AppendCodeEscape(piece, cp);
      }
    } else {
      bool known = cad::DwgCodePageCharToCode(page, std::string_view(text).substr(i, 1), code);
      if (!known && i + 1 < text.size()) {
        known = cad::DwgCodePageCharToCode(page, std::string_view(text).substr(i, 2), code);
        if (known) used = 2;
      }
      if (!known) {
        piece.assign(1, text[i]);
      } else {
        const int mac = tb::UnicodeToMacRoman(code);
        if (mac >= 0) {
          piece.assign(1, static_cast<char>(mac));
        } else {
          AppendCodeEscape(piece, code);
        }
      }
    }
    if (!AppendWhole(out, piece)) break;
    i += used;
  }
  text = std::move(out);
}

bool ReadFormatParameter(std::string_view text, std::size_t& position, std::string& out) {
  out.clear();
  if (position > text.size()) position = text.size();
  const std::size_t semicolon = text.find(';', position);
  const std::size_t end = semicolon == std::string_view::npos ? text.size() : semicolon;
  out.assign(text.substr(position, std::min<std::size_t>(end - position, 255)));
  position = semicolon == std::string_view::npos ? text.size() : semicolon + 1;
  return semicolon != std::string_view::npos;
}

std::vector<DwgTextRun> DecodeDwgTextRuns(TExpImpAD& t, std::string_view raw, TADTextStyle& style) {
  std::string text(raw);
  ConvertDwgTextString(t, text, false);
  std::vector<DwgTextRun> runs;
  // Characters in the character set of the style's font's script.
  auto appendRaw = [&](std::string_view chars) {
    if (chars.empty()) return;
    if (!runs.empty() && SameStyle(runs.back().style, style)) {
      runs.back().text += chars;
    } else {
      runs.push_back(DwgTextRun{std::string(chars), style});
    }
  };
  // The font a run in the Roman script goes back to after characters of
  // another script.
  std::int16_t romanFont = style.font;
  const auto script = [&] { return tb::TextScriptOf(tb::ScriptOfFont(style.font)); };
  // Mac Roman characters: in a run of another script they are turned into
  // its character set, or the run goes back to its Roman font.
  // The character the last "\\U+" code gave, while nothing came after it:
  // a joiner after a virama makes ISCII's halant pair.
  char32_t lastUnicode = 0;
  auto append = [&](std::string_view chars) {
    lastUnicode = 0;
    if (script() == tb::kRomanScript) {
      appendRaw(chars);
      return;
    }
    for (char c : chars) {
      const auto b = static_cast<std::uint8_t>(c);
      std::string bytes(1, c);
      if (b >= 0x80) bytes = tb::UnicodeToScriptChar(script(), tb::MacRomanToUnicode(b));
      if (bytes.empty()) {
        style.font = romanFont;
        bytes.assign(1, c);
      }
      appendRaw(bytes);
    }
  };
  auto appendChar = [&](std::uint8_t c) {
    const char ch = static_cast<char>(c);
    append(std::string_view(&ch, 1));
  };
  // A character that has no Mac Roman code: in the first script that holds
  // it, the run's font taking that script's number.
  auto appendUnicode = [&](char32_t cp) {
    const char32_t previous = lastUnicode;
    lastUnicode = cp;
    std::string bytes = tb::ScriptCharAfter(script(), previous, cp);
    if (bytes.empty()) {
      for (int s : tb::kScriptsInTrialOrder) {
        // The run's own script does not hold it after the character before.
        if (s == tb::kRomanScript || s == script()) continue;
        bytes = tb::UnicodeToScriptChar(s, cp);
        if (bytes.empty()) continue;
        if (script() == tb::kRomanScript) romanFont = style.font;
        const std::int16_t font = tb::FontNumberInScript(tb::FontNameOf(romanFont), s);
        if (font == 0) {
          bytes.clear();
          continue;
        }
        style.font = font;
        break;
      }
    }
    if (bytes.empty()) return false;
    appendRaw(bytes);
    return true;
  };
  std::vector<TADTextStyle> stack;
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n) {
    const char c = text[i];
    if (c != '\\' && c != '%' && c != '{' && c != '}') {
      const std::size_t end = text.find_first_of("\\%{}", i);
      const std::size_t stop = end == std::string::npos ? n : end;
      append(std::string_view(text).substr(i, stop - i));
      i = stop;
      continue;
    }
    if (c == '{') {
      stack.push_back(style);
      ++i;
      continue;
    }
    if (c == '}') {
      if (!stack.empty()) {
        style = stack.back();
        stack.pop_back();
      }
      ++i;
      continue;
    }
    if (c == '%') {
      if (i + 2 < n && text[i + 1] == '%') {
        const char code = static_cast<char>(std::tolower(static_cast<unsigned char>(text[i + 2])));
        const std::uint8_t symbol = code == 'd' ? 161 : code == 'p' ? 177 : code == 'c' ? 191 : 0;
        if (symbol != 0) {
          appendChar(symbol);
        } else {
          append(std::string_view(text).substr(i, 3));
        }
        i += 3;
      } else {
        appendChar('%');
        ++i;
      }
      continue;
    }
    // A backslash: at the very end it is dropped.
    if (i + 1 >= n) break;
    const char code = text[i + 1];
    i += 2;
    std::string parameter;
    switch (code) {
      case 'O':
      case 'o':
        break;
      case 'L':
      case 'l':
        style.face ^= 4;
        break;
      case '~':
        appendChar(202);
        break;
      case '\\':
      case '{':
      case '}':
        appendChar(static_cast<std::uint8_t>(code));
        break;
      case 'C':
      case 'c': {
        ReadFormatParameter(text, i, parameter);
        long index = 0;
        if (ReadInteger(parameter, index) && index >= 1 && index <= 255) {
          tb::RGBColor colour;
          DrawingIndexToColor(static_cast<std::int16_t>(index), colour);
          NoteColour(t, colour);
          style.colour[0] = colour.red;
          style.colour[1] = colour.green;
          style.colour[2] = colour.blue;
        }
        break;
      }
      case 'F':
      case 'f': {
        ReadFormatParameter(text, i, parameter);
        if (const std::int16_t font = FontOfFontFile(parameter)) style.font = font;
        break;
      }
      case 'H': {
        ReadFormatParameter(text, i, parameter);
        if (parameter.find('.') != std::string::npos) {
          double value = 0;
          if (ReadReal(parameter, value) && value > 0) {
            style.size = HeightToPoints(t, t.DwgTextHeightToDrawing(value));
          }
        } else {
          long factor = 0;
          if (ReadInteger(parameter, factor) && factor >= 1) {
            style.size = ClampScaleFactor(static_cast<double>(style.size) * factor);
          }
        }
        break;
      }
      case 'Q': {
        ReadFormatParameter(text, i, parameter);
        double angle = 0;
        if (ReadReal(parameter, angle)) {
          style.face = static_cast<std::uint8_t>(angle >= 15 ? style.face | 2 : style.face & ~2);
        }
        break;
      }
      case 'W': {
        ReadFormatParameter(text, i, parameter);
        double width = 0;
        if (ReadReal(parameter, width)) {
          style.face = static_cast<std::uint8_t>((style.face & ~(32 | 64)) | WidthFace(width));
        }
        break;
      }
      case 'A':
      case 'S':
      case 'T':
        ReadFormatParameter(text, i, parameter);
        break;
      case 'P':
        appendChar(13);
        break;
      case 'U': {
        // "\U+" and four hexadecimal digits; anything shorter stays text.
        const bool whole = i + 5 <= n && text[i] == '+' && IsHexDigit(text[i + 1]) &&
                           IsHexDigit(text[i + 2]) && IsHexDigit(text[i + 3]) &&
                           IsHexDigit(text[i + 4]);
        std::uint8_t bytes[2];
        std::size_t count = 0;
        int mac = -1;
        char32_t cp = 0;
        if (whole && cad::DwgHexToBytes(std::string_view(text).substr(i + 1, 4), bytes, 2, count) &&
            count == 2) {
          cp = static_cast<char32_t>(bytes[0] << 8 | bytes[1]);
          mac = tb::UnicodeToMacRoman(cp);
        }
        if (mac >= 0) {
          appendChar(static_cast<std::uint8_t>(mac));
          i += 5;
        } else if (cp != 0 && appendUnicode(cp)) {
          i += 5;
        } else {
          append("\\U");
        }
        break;
      }
      default:
        // The backslash is dropped; the letter is text.
        --i;
        break;
    }
  }
  return runs;
}

namespace {

TADTextStyle StyleOf(const tb::TextStyle& ts) {
  TADTextStyle s;
  s.font = ts.tsFont;
  s.face = ts.tsFace;
  s.size = ts.tsSize;
  s.colour[0] = ts.tsColor.red;
  s.colour[1] = ts.tsColor.green;
  s.colour[2] = ts.tsColor.blue;
  return s;
}

// Appends the runs at the end of the record. The record's text is set anew
// with its present runs in front and every run styled again, which draws
// nothing: an insertion would draw the record in its port at once, and the
// port of an element's record is not where the element is shown. The runs
// are styled together, in one style scrap: the text is laid out once, not
// once for each run. What passes kMaxTextBytes is left out, from the start
// of the character that would not fit whole (in its run's script); true
// when something was.
bool AppendRuns(tb::TEHandle record, std::vector<DwgTextRun> runs) {
  if (!record || runs.empty()) return false;
  const std::int16_t length = tb::TERecOf(record)->teLength;
  std::vector<DwgTextRun> all;
  if (length > 0) {
    const std::string old(reinterpret_cast<const char*>(tb::Deref(tb::TEGetText(record))),
                          static_cast<std::size_t>(length));
    for (std::int16_t i = 0; i < length; ++i) {
      tb::TextStyle ts;
      std::int16_t lineHeight = 0, ascent = 0;
      tb::TEGetStyle(i, &ts, &lineHeight, &ascent, record);
      const TADTextStyle style = StyleOf(ts);
      if (!all.empty() && SameStyle(all.back().style, style)) {
        all.back().text += old[static_cast<std::size_t>(i)];
      } else {
        all.push_back(DwgTextRun{std::string(1, old[static_cast<std::size_t>(i)]), style});
      }
    }
  }
  for (DwgTextRun& run : runs) all.push_back(std::move(run));
  std::string text;
  std::size_t cut = SIZE_MAX;
  for (const DwgTextRun& run : all) {
    if (cut == SIZE_MAX && text.size() + run.text.size() > kMaxTextBytes) {
      const int script = tb::TextScriptOf(tb::ScriptOfFont(run.style.font));
      cut = text.size() + tb::CharBoundaryAtOrBefore(script, run.text, kMaxTextBytes - text.size());
    }
    text += run.text;
  }
  if (cut != SIZE_MAX) text.resize(cut);
  tb::TESetText(text.data(), static_cast<std::int32_t>(text.size()), record);
  const auto kept = static_cast<std::int32_t>(text.size());
  std::vector<tb::ScrpSTElement> styles;
  std::int32_t start = 0;
  for (const DwgTextRun& run : all) {
    if (start >= kept) break;
    if (run.text.empty()) continue;
    tb::ScrpSTElement e{};
    e.scrpStartChar = start;
    e.scrpFont = run.style.font;
    e.scrpFace = run.style.face;
    e.scrpSize = run.style.size;
    e.scrpColor = tb::RGBColor{run.style.colour[0], run.style.colour[1], run.style.colour[2]};
    styles.push_back(e);
    start += static_cast<std::int32_t>(run.text.size());
  }
  if (!styles.empty()) {
    const tb::OwnedHandle scrap(tb::NewStyleScrap(styles));
    tb::TEUseStyleScrap(0, kept, scrap.get(), false, record);
  }
  const std::int16_t end = tb::TERecOf(record)->teLength;
  tb::TESetSelect(end, end, record);
  return cut != SIZE_MAX;
}

}  // namespace

tb::TEHandle DecodeDwgFormattedText(TExpImpAD& t, tb::TEHandle record, std::string_view text,
                                    TADTextStyle& style) {
  if (!record) {
    const tb::Rect view{0, 0, 100, 100};
    record = tb::TEStyleNew(&view, &view);
    if (!record) return record;
  }
  if (AppendRuns(record, DecodeDwgTextRuns(t, text, style))) ++t.textsCut;
  return record;
}

std::string DwgTextToPlainText(TExpImpAD& t, std::string_view text, std::int16_t* font) {
  if (text.empty()) return {};
  TADTextStyle style;
  style.font = font ? *font : std::int16_t(1);
  style.size = 9;
  const std::vector<DwgTextRun> runs = DecodeDwgTextRuns(t, text, style);
  // One font for the whole: the first run's in a script other than Roman
  // when there is one; the other runs' characters are turned into its
  // character set.
  std::int16_t chosen = style.font;
  int chosenScript = tb::TextScriptOf(tb::ScriptOfFont(chosen));
  for (const DwgTextRun& run : runs) {
    if (tb::TextScriptOf(tb::ScriptOfFont(run.style.font)) != tb::kRomanScript) {
      chosen = run.style.font;
      chosenScript = tb::TextScriptOf(tb::ScriptOfFont(chosen));
      break;
    }
  }
  // Without a font to give, the text stays in the Roman script: characters
  // it has no code for stay their escapes.
  if (!font) chosenScript = tb::kRomanScript;
  std::string plain;
  for (const DwgTextRun& run : runs) {
    const int runScript = tb::TextScriptOf(tb::ScriptOfFont(run.style.font));
    if (!font && runScript != tb::kRomanScript) {
      const std::string_view bytes(run.text);
      for (std::size_t i = 0; i < bytes.size();) {
        const std::uint16_t code = tb::NextScriptChar(runScript, bytes, i);
        const char32_t cp = tb::ScriptCharToUnicode(runScript, code);
        const int mac = tb::UnicodeToMacRoman(cp);
        if (mac >= 0)
          plain.push_back(static_cast<char>(mac));
        else
          AppendCodeEscape(plain, cp);
        // ISCII's halant pairs: the joiner after the virama.
        if (const char32_t joiner = tb::ScriptCharJoiner(runScript, code))
          AppendCodeEscape(plain, joiner);
      }
    } else if (runScript == chosenScript) {
      plain += run.text;
    } else {
      plain += tb::Utf8ToScript(tb::ScriptToUtf8(run.text, runScript), chosenScript);
    }
  }
  if (plain.size() > 255) {
    // Never half a two-byte character at the end.
    plain.resize(tb::CharBoundaryAtOrBefore(chosenScript, plain, 255));
    ++t.textsCut;
  }
  if (font && chosenScript != tb::kRomanScript) *font = chosen;
  return plain;
}

void SetInsertAttributeText(TExpImpAD& t, const cad::TextData& attribute) {
  tb::Handle insert = t.pendingInsert;
  TTool* kind = insert ? ToolOfElement(insert) : nullptr;
  if (!kind || !kind->IsContainer(insert) || attribute.tag.empty()) return;
  const std::string tag = attribute.tag.substr(0, 31);
  const tb::Str255 value(DwgTextToPlainText(t, attribute.text));
  auto* textTool = dynamic_cast<TOneLineTextTool*>(Tool(t, kOneLineTextKind));
  const std::int32_t count = GroupMemberCount(insert);
  for (std::int32_t i = 1; i <= count; ++i) {
    tb::Handle member = GroupMember(insert, i);
    TTool* memberKind = member ? ToolOfElement(member) : nullptr;
    if (!memberKind || !memberKind->IsText() || !textTool) continue;
    if (CompareEntryNames(DefinitionName(member), tag) != 0) continue;
    if (TextRecord(member)) SetOneLineTextString(*textTool, member, value);
  }
}

// ---- Styles and text entities --------------------------------------------------

std::int16_t DwgStyleFont(TExpImpAD& t, cad::Handle style) {
  cad::TextStyleRecord rec;
  if (!FetchStyle(t, style, rec)) return 1;
  const std::int16_t font = FontOfFontFile(rec.fontFile);
  return font != 0 ? font : std::int16_t(1);
}

bool DwgStyleLettering(TExpImpAD& t, cad::Handle style, std::int16_t* font, std::uint8_t* face,
                       double* fixedHeight) {
  cad::TextStyleRecord rec;
  if (!FetchStyle(t, style, rec)) return false;
  const std::int16_t number = FontOfFontFile(rec.fontFile);
  *font = number != 0 ? number : std::int16_t(1);
  *face = WidthFace(rec.widthFactor);
  if (rec.oblique > 0.2617993877991494) *face |= 2;
  *fixedHeight = rec.height > 0 ? rec.height : 0;
  return true;
}

double DwgWorldPerPoint(TExpImpAD& t) { return WorldPerPoint(t); }

void SetTextStyleFromDwg(TExpImpAD& t, const cad::TextData& text) {
  TToolHandler& tools = *Store(t).toolHandler;
  std::uint8_t face = 0;
  if (text.oblique * 180 / std::numbers::pi >= 15 - 1e-9) face |= 2;
  face |= WidthFace(text.widthFactor);
  tools.textFont = DwgStyleFont(t, text.style);
  tools.textStyle = face;
  tools.textJustification = 0;
}

void ConvertDwgText(TExpImpAD& t, const cad::EntityHeader& header, const cad::TextData& text) {
  const Point2DRecord a = ToDrawing(t, text.insertion.x, text.insertion.y);
  const Point2DRecord b = ToDrawing(t, text.insertion.x + std::cos(text.rotation),
                                    text.insertion.y + std::sin(text.rotation));
  SetTextStyleFromDwg(t, text);
  // The characters first: a text of another script takes its font's number
  // in that script.
  TToolHandler& tools = *Store(t).toolHandler;
  std::string value = DwgTextToPlainText(t, text.text, &tools.textFont);
  tb::Handle h = Build(t, kOneLineTextKind, {a, b});
  auto* tool = dynamic_cast<TOneLineTextTool*>(Tool(t, kOneLineTextKind));
  if (!h || !tool || !ToolOfElement(h)->IsText()) return;
  if (header.type == cad::kEntAttdef) {
    // The tag names the element, so that the values of a later insert's
    // attributes find it; an empty default value shows the tag.
    if (!text.tag.empty()) tool->SetElementName(h, tb::Str255(text.tag.substr(0, 31)));
    if (value.empty()) value = text.tag.substr(0, 255);
  }
  if (!value.empty()) SetOneLineTextString(*tool, h, tb::Str255(value));
  SetTextElementScaledSize(*tool, h, t.DwgTextHeightToDrawing(text.height));
  // The second point came one unit along the rotation: it moves to where the
  // text ends, so that the two points span the text.
  FitOneLineTextToWidth(*tool, h);
}

std::int16_t WidestWordWidth(tb::TEHandle record) {
  if (!record) return 20;
  tb::TERec* te = tb::TERecOf(record);
  const tb::Rect dest = te->destRect, view = te->viewRect;
  const tb::WordBreakProcPtr saved = te->wordBreak;
  // Every word on a line of its own: a frame one pixel wide that breaks at
  // every blank and control character.
  te->destRect.right = static_cast<std::int16_t>(te->destRect.left + 1);
  tb::TESetWordBreak(&IsWordBreakChar, record);
  tb::TECalText(record);
  const std::int16_t widest = std::max<std::int16_t>(tb::TEWidestLine(record), 20);
  te = tb::TERecOf(record);
  te->destRect = dest;
  te->viewRect = view;
  tb::TESetWordBreak(saved, record);
  tb::TECalText(record);
  return widest;
}

bool IsWordBreakChar(const std::uint8_t* text, std::int16_t position) {
  return text[position] <= 32;
}

void ImportMTextContent(TExpImpAD& t, const cad::EntityHeader& /*header*/,
                        const cad::MTextData& data, tb::Handle element, double width) {
  TTool* tool = element ? ToolOfElement(element) : nullptr;
  if (!tool) return;
  const tb::TEHandle record = TextBlockTextRecord(element);
  if (record) {
    const double h = t.DwgTextHeightToDrawing(data.height);
    TADTextStyle style;
    style.font = 1;
    style.face = 0;
    style.size = HeightToPoints(t, h);
    const tb::RGBColor pen = Store(t).toolHandler->penColour;
    style.colour[0] = pen.red;
    style.colour[1] = pen.green;
    style.colour[2] = pen.blue;
    cad::TextStyleRecord rec;
    if (FetchStyle(t, data.style, rec)) {
      if (const std::int16_t font = FontOfFontFile(rec.fontFile)) style.font = font;
      if (rec.oblique * 180 / std::numbers::pi > 15) style.face |= 2;
      style.face |= WidthFace(rec.widthFactor);
    }
    DecodeDwgFormattedText(t, record, data.text, style);
    // A reference width narrower than the widest word would break words:
    // the text is laid out without wrapping instead.
    TLayOut* layout = tool->layout;
    if (width > 0 && layout) {
      const double widest =
          WidestWordWidth(record) * layout->unitsPerPixelSecond * layout->drawingScale;
      if (width < widest) width = 0;
    }
    if (width <= 0 && layout) {
      // Unwrapped: laid out on the widest frame, then narrowed to the text.
      SetTextBlockWidth(*tool, element,
                        kTextBlockMaxWidth * layout->unitsPerPixelSecond * layout->drawingScale);
      width = 0;
    }
    SetTextBlockWidth(*tool, element, width);
    const std::int16_t attachment = data.attachment;
    if (attachment >= 2 && attachment <= 9) {
      TextBlockElement* r = TextBlockRecord(element);
      const double height = r->frameHeight, frameWidth = r->frameWidth;
      const int row = (attachment - 1) / 3, column = (attachment - 1) % 3;
      const double up = row == 1 ? height / 2 : row == 2 ? height : 0;
      const double left = column == 1 ? frameWidth / 2 : column == 2 ? frameWidth : 0;
      const std::int16_t justification = column == 1 ? 1 : column == 2 ? -1 : 0;
      r->justification = justification;
      tb::TESetAlignment(justification == 1    ? tb::teJustCenter
                         : justification == -1 ? tb::teJustRight
                                               : tb::teJustLeft,
                         record);
      const double move[3] = {up, -left, 0};
      MoveElements(element, move);
    }
  }
  tool->ComputeElementBounds(element);
}

void ConvertDwgMText(TExpImpAD& t, const cad::EntityHeader& header, const cad::MTextData& data) {
  const Point2DRecord a = ToDrawing(t, data.insertion.x, data.insertion.y);
  const Point2DRecord b = ToDrawing(t, data.insertion.x + 1, data.insertion.y);
  tb::Handle h = Build(t, kTextBlockKind, {a, b}, false);
  TTool* tool = h ? ToolOfElement(h) : nullptr;
  if (!tool) return;
  // The element enters the store only once it has its text record; one
  // that cannot have one is disposed of without ever being stored.
  if (!AttachNewTextRecord(*tool, h)) {
    tool->DisposeElement(&h);
    return;
  }
  ImportMTextContent(t, header, data, h, t.DwgLengthToMetres(data.referenceWidth));
  Store(t).AddElement(h, true, false, false);
  tool->SetSelected(h, 1);
  const bool hasDirection = !(data.direction.x == 1 && data.direction.y == 0);
  const double angle =
      hasDirection ? std::atan2(data.direction.y, data.direction.x) : data.rotation;
  if (angle != 0) RotateElementAboutPoint(h, angle, a);
}

// ---- Formatted text for the file --------------------------------------------------

namespace {

// The codes that take the text from the previous style to the current one.
std::string StyleCodes(TExpImpAD& t, const TADTextStyle& previous, const TADTextStyle& current) {
  std::string codes;
  if (current.font != previous.font) {
    const std::string name = tb::FontNameOf(current.font);
    if (!name.empty()) codes += "\\F" + name + ";";
  }
  if ((current.face & 4) != (previous.face & 4)) codes += (current.face & 4) ? "\\L" : "\\l";
  if ((current.face & 2) != (previous.face & 2)) codes += (current.face & 2) ? "\\Q15;" : "\\Q0;";
  if ((current.face & (32 | 64)) != (previous.face & (32 | 64))) {
    const bool extended = (current.face & 64) != 0, condensed = (current.face & 32) != 0;
    codes += extended && !condensed ? "\\W1.05;" : condensed && !extended ? "\\W0.95;" : "\\W1;";
  }
  if (current.size != previous.size) {
    tb::Str255 number;
    FormatRealTextFixed(t.DrawingTextHeightToDwg(current.size * WorldPerPoint(t)), number, false);
    codes += "\\H" + number.Str() + ";";
  }
  if (!std::equal(current.colour, current.colour + 3, previous.colour)) {
    const tb::RGBColor colour{current.colour[0], current.colour[1], current.colour[2]};
    codes += "\\C" + std::to_string(ColorToDrawingIndex(colour)) + ";";
  }
  return codes;
}

// A Unicode character in the drawing's code page, or as "\\U+" and its code
// where the page has no form for it.
std::string CodePageForm(TExpImpAD& t, char32_t cp) {
  std::string piece;
  if (cp == 0) return piece;
  const std::int16_t page = cad::DwgCodePageIndex("ansi_1252") < 0 ? -1 : DrawingCodePage(t);
  if (page >= 0 && cad::DwgCodeToCodePageChar(page, cp, piece)) return piece;
  piece.clear();
  AppendCodeEscape(piece, cp);
  return piece;
}

// A character of the program's set in its file form.
std::string CharacterForm(char c) {
  switch (static_cast<std::uint8_t>(c)) {
    case '\\':
      return "\\\\";
    // Braces group formatting codes in a drawing's text: the characters
    // are written escaped, so that they read back as characters.
    case '{':
      return "\\{";
    case '}':
      return "\\}";
    case 161:
      return "%%d";
    case 177:
      return "%%p";
    case 191:
      return "%%c";
    case 13:
      return "\\P";
    default:
      return std::string(1, c);
  }
}

// The pieces of the encoded text, each whole (a code or a character in the
// drawing's code page), so that a cut never splits one.
std::vector<std::string> EncodedPieces(TExpImpAD& t, tb::TEHandle styled, std::string_view plain,
                                       TADTextStyle& style) {
  std::vector<std::string> pieces;
  std::string text;
  if (styled) {
    const tb::TERec* te = tb::TERecOf(styled);
    text.assign(reinterpret_cast<const char*>(tb::Deref(tb::TEGetText(styled))),
                static_cast<std::size_t>(te->teLength));
  } else {
    text.assign(plain);
  }
  // Without a styled record the text starts from the plain style (font 0,
  // face 0, size 0, the default black), so every attribute of the given
  // style that differs is written before the first character; a styled
  // record's runs start from the given style.
  TADTextStyle previous = style;
  if (!styled) previous = TADTextStyle{0, 0, 0, 0, {0, 0, 0}};
  TADTextStyle current = style;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (styled) {
      tb::TextStyle ts;
      std::int16_t lineHeight = 0, ascent = 0;
      tb::TEGetStyle(static_cast<std::int16_t>(i), &ts, &lineHeight, &ascent, styled);
      current = StyleOf(ts);
    }
    const std::string codes = StyleCodes(t, previous, current);
    if (!codes.empty()) pieces.push_back(codes);
    previous = current;
    const int script = tb::TextScriptOf(tb::ScriptOfFont(current.font));
    if (script != tb::kRomanScript && static_cast<std::uint8_t>(text[i]) >= 0x80) {
      // A character of another script (two bytes for a two-byte one), in
      // the code page, or as its Unicode code.
      std::size_t next = i;
      const std::uint16_t code = tb::NextScriptChar(script, text, next);
      pieces.push_back(CodePageForm(t, tb::ScriptCharToUnicode(script, code)));
      if (const char32_t joiner = tb::ScriptCharJoiner(script, code))
        pieces.push_back(CodePageForm(t, joiner));
      i = next - 1;
      continue;
    }
    std::string form = CharacterForm(text[i]);
    if (form.size() == 1) ConvertDwgTextString(t, form, true);
    pieces.push_back(form);
  }
  style = current;
  return pieces;
}

}  // namespace

bool EncodeDwgFormattedText(TExpImpAD& t, tb::TEHandle styled, std::string_view plain,
                            TADTextStyle& style, std::string& out) {
  out.clear();
  if (!styled && plain.empty()) return false;
  if (styled && tb::TERecOf(styled)->teLength == 0) return false;
  for (const std::string& piece : EncodedPieces(t, styled, plain, style)) {
    if (out.size() + piece.size() > kMaxTextBytes) break;
    out += piece;
  }
  return true;
}

std::string EncodeDwgTextString(TExpImpAD& t, const tb::Str255& text, const TADTextStyle& style) {
  if (text.Empty()) return {};
  TADTextStyle current = style;
  std::string out;
  for (const std::string& piece : EncodedPieces(t, tb::TEHandle(), text.Str(), current)) {
    if (out.size() + piece.size() > 255) break;
    out += piece;
  }
  return out;
}
