// Texts of DXF files: formatted text decoded into styled runs, characters of
// the drawing's code page, text styles mapped to fonts, ATTDEF names, and
// MTEXT entities laid out, attached and wrapped.
#include <cmath>
#include <numbers>

#include "document/element_kind.h"
#include "platform/fonts/font_numbers.h"
#include "platform/fonts/script_fonts.h"
#include "platform/text/script_text.h"
#include "platform/textedit/textedit.h"
#include "tests/dxfimport/dxf_import_fixture.h"
#include "tests/tools2d/offscreen_scene.h"
#include "tools2d/text_block_tool.h"

namespace {

using namespace dxfimport_test;

// A transfer object over a new toolkit drawing with the code page, for the
// decoding on its own.
class DwgTextDecodeTest : public DxfImportTest {
 protected:
  void SetUp() override {
    DxfImportTest::SetUp();
    ASSERT_TRUE(DwgKitInit(kInit));
    transfer_ = new TExpImpAD(nullptr, folder_ / "none.dxf", doc_);
    transfer_->unitCode = 1;
    transfer_->drawing = DwgNewDrawing(kVersionAC1015);
  }
  void TearDown() override {
    DwgFreeDrawing(transfer_->drawing);
    transfer_->Free();
    DwgKitShutdown();
    DxfImportTest::TearDown();
  }
  void SetCodePage(const char* page) {
    DwgHeaderVars(*transfer_->drawing).SetString("$DWGCODEPAGE", page, 3);
  }
  static TADTextStyle Base() {
    TADTextStyle s;
    s.font = 1;
    s.size = 12;
    return s;
  }
  std::vector<DwgTextRun> Decode(std::string_view text) {
    TADTextStyle style = Base();
    return DecodeDwgTextRuns(*transfer_, text, style);
  }
  static std::string Joined(const std::vector<DwgTextRun>& runs) {
    std::string s;
    for (const DwgTextRun& r : runs) s += r.text;
    return s;
  }
  TExpImpAD* transfer_ = nullptr;
};

TEST_F(DwgTextDecodeTest, SymbolsEscapesAndUnknownCodesBecomeTheirCharacters) {
  struct Case {
    const char* raw;
    std::string plain;
  };
  const Case cases[] = {
      {"plain text", "plain text"},
      {"25%%d %%p0.1 %%c8",
       "25\xA1 \xB1"
       "0.1 \xBF"
       "8"},
      {"%%D%%P%%C", "\xA1\xB1\xBF"},
      {"100% and %%x", "100% and %%x"},
      {"a\\Pb", "a\rb"},
      {"a\\~b",
       "a\xCA"
       "b"},
      {"\\\\ \\{ \\}", "\\ { }"},
      {"{braces}", "braces"},
      {"\\U+00E9t\\U+00e9", "\x8Et\x8E"},
      // Fewer than four digits, or a code no character set here holds
      // (Sinhala), stay text; one of another script's set is in it
      // (Shift-JIS, Windows 1256, ISCII here, for Devanagari, Bengali and
      // Tamil alike).
      {"\\U+00E", "\\U+00E"},
      {"\\U+0D9A", "\\U+0D9A"},
      {"\\U+0915", "\xB3"},
      {"\\U+0995", "\xB3"},
      {"\\U+0B95", "\xB3"},
      {"\\U+4E2D", "\x92\x86"},
      {"\\U+0628", "\xC8"},
      {"\\Xab", "Xab"},
      {"end\\", "end"},
      {"\\A1;\\S1/2;\\T1.1;x", "x"},
      {"\\O\\oover", "over"},
      // A parameter without ";" ends at the text's end.
      {"\\C1", ""},
      {"\\Fno font", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.raw);
    EXPECT_EQ(Joined(Decode(c.raw)), c.plain);
  }
}

TEST_F(DwgTextDecodeTest, CodesChangeTheStyleOfTheTextThatFollows) {
  struct Expect {
    std::string text;
    std::uint8_t face;
  };
  struct Case {
    const char* raw;
    std::vector<Expect> runs;
  };
  const Case cases[] = {
      {"{\\Lunder}after", {{"under", 4}, {"after", 0}}},
      {"\\Lon\\loff", {{"on", 4}, {"off", 0}}},
      {"\\Q15;it\\Q0;up\\Q14.9;no", {{"it", 2}, {"upno", 0}}},
      {"\\W1.2;w\\W0.8;n\\W1;x", {{"w", 64}, {"n", 32}, {"x", 0}}},
      {"{\\Q20;{\\W2;a}b}c", {{"a", 2 | 64}, {"b", 2}, {"c", 0}}},
      {"\\Qx;\\Wy;same", {{"same", 0}}},
      {"}}unbalanced{", {{"unbalanced", 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.raw);
    const std::vector<DwgTextRun> runs = Decode(c.raw);
    ASSERT_EQ(runs.size(), c.runs.size());
    for (std::size_t i = 0; i < runs.size(); ++i) {
      EXPECT_EQ(runs[i].text, c.runs[i].text);
      EXPECT_EQ(runs[i].style.face, c.runs[i].face);
    }
  }
}

TEST_F(DwgTextDecodeTest, HeightsColoursAndFontsOfTheCodes) {
  // Relative heights multiply; absolute ones are file heights; a trailing
  // "x" (relative in other readers) does not read and is ignored.
  EXPECT_EQ(Decode("\\H2;x")[0].style.size, 24);
  EXPECT_EQ(Decode("\\H2x;x")[0].style.size, 12);
  EXPECT_EQ(Decode("\\H0;x")[0].style.size, 12);
  const std::int16_t small = Decode("\\H0.7;x")[0].style.size;
  const std::int16_t large = Decode("\\H1.4;x")[0].style.size;
  EXPECT_GT(small, 0);
  EXPECT_NEAR(large, 2 * small, 1);
  EXPECT_EQ(Decode("\\H2.5;x")[0].style.size, Decode("\\H2.50;x")[0].style.size);

  const DwgTextRun red = Decode("\\C1;red")[0];
  const tb::RGBColor want = IndexColour(1);
  EXPECT_EQ(red.style.colour[0], want.red);
  EXPECT_EQ(red.style.colour[1], want.green);
  EXPECT_EQ(red.style.colour[2], want.blue);
  const DwgTextRun unread = Decode("\\Cred;x")[0];
  EXPECT_EQ(unread.style.colour[0], 0);

  const std::int16_t dejavu = tb::FontNumberOf("DejaVu Sans");
  ASSERT_NE(dejavu, 0);
  EXPECT_EQ(Decode("\\FDejaVu Sans|b0|i0|c0|p34;x")[0].style.font, dejavu);
  EXPECT_EQ(Decode("\\fdejavu sans.ttf;x")[0].style.font, dejavu);
  EXPECT_EQ(Decode("\\Fno-such-font.shx;x")[0].style.font, 1);
}

TEST_F(DwgTextDecodeTest, CharactersOfTheDrawingsCodePageBecomeTheProgramsOwn) {
  SetCodePage("ANSI_1252");
  EXPECT_EQ(DwgTextToPlainText(*transfer_, "caf\xE9 \xB0"), "caf\x8E \xA1");
  // A character with a code but no form in the program's set becomes the
  // code's escape, which stays text.
  SetCodePage("ANSI_1251");
  EXPECT_EQ(DwgTextToPlainText(*transfer_, "\xC0"), "\\U+0410");
  // And back toward the drawing: the program's é in 1252.
  SetCodePage("ANSI_1252");
  std::string out = "\x8E";
  ConvertDwgTextString(*transfer_, out, true);
  EXPECT_EQ(out, "\xE9");
  // Plain texts stop at 255 characters.
  EXPECT_EQ(DwgTextToPlainText(*transfer_, std::string(300, 'a')).size(), 255u);
  EXPECT_EQ(DwgTextToPlainText(*transfer_, ""), "");
}

// The runs go into a styled record without drawing it: the port of an
// element's record is not where the element is shown.
class DwgTextAppendTest : public tools2d_test::OffscreenDrawingTest<DwgTextDecodeTest> {
 protected:
  void SetUp() override {
    DwgTextDecodeTest::SetUp();
    OpenScene({{27}});
  }
  void TearDown() override {
    CloseScene();
    DwgTextDecodeTest::TearDown();
  }
};

TEST_F(DwgTextAppendTest, DecodedRunsAreAppendedWithTheirStylesWithoutDrawing) {
  const tb::Rect view{0, 0, 100, 200};
  tb::TEHandle te = tb::TEStyleNew(&view, &view);
  ASSERT_TRUE(te);
  tb::TERecOf(te)->inPort = world_;
  TADTextStyle style = Base();
  style.size = 24;
  DecodeDwgFormattedText(*transfer_, te, "Big {\\Lunder}", style);
  DecodeDwgFormattedText(*transfer_, te, "\\Q20;more", style);
  const std::string text(reinterpret_cast<const char*>(tb::Deref(tb::TEGetText(te))),
                         static_cast<std::size_t>(tb::TERecOf(te)->teLength));
  EXPECT_EQ(text, "Big undermore");
  const std::pair<std::int16_t, std::uint8_t> faces[] = {{0, 0}, {4, 4}, {9, 2}};
  for (auto [at, face] : faces) {
    tb::TextStyle ts;
    std::int16_t lineHeight = 0, ascent = 0;
    tb::TEGetStyle(at, &ts, &lineHeight, &ascent, te);
    EXPECT_EQ(ts.tsFace, face) << at;
    EXPECT_EQ(ts.tsSize, 24) << at;
  }
  EXPECT_EQ(MarkedIn(0, 0, kSize, kSize), 0);
  tb::TEDispose(te);
}

TEST_F(DwgTextDecodeTest, PlainTextsEncodeWithTheCodesOfTheirStyle) {
  SetCodePage("ANSI_1252");
  const std::int16_t dejavu = tb::FontNumberOf("DejaVu Sans");
  ASSERT_NE(dejavu, 0);
  struct Case {
    const char* name;
    std::string text;
    TADTextStyle style;
    std::string encoded;
  };
  const TADTextStyle plain{0, 0, 0, 0, {0, 0, 0}};
  TADTextStyle bold = plain, both = plain, italic = plain, red = plain, font = plain;
  bold.face = 1;
  both.face = 32 | 64;
  italic.face = 2 | 4;
  const tb::RGBColor r = IndexColour(1);
  red.colour[0] = r.red;
  red.colour[1] = r.green;
  red.colour[2] = r.blue;
  font.font = dejavu;
  const Case cases[] = {
      {"plain", "abc", plain, "abc"},
      {"bold is not exchanged", "abc", bold, "abc"},
      {"both widths", "abc", both, "\\W1;abc"},
      {"italic underlined", "x", italic, "\\L\\Q15;x"},
      {"red", "x", red, "\\C1;x"},
      {"font", "x", font, "\\FDejaVu Sans;x"},
      {"specials", "a\\b\xA1\xB1\xBF\r\x8E", plain, "a\\\\b%%d%%p%%c\\P\xE9"},
      {"no form in the page", "\xB9", plain, "\\U+03C0"},
      {"braces stay characters", "Room {A}", plain, "Room \\{A\\}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TADTextStyle style = c.style;
    std::string out;
    ASSERT_TRUE(EncodeDwgFormattedText(*transfer_, tb::TEHandle(), c.text, style, out));
    EXPECT_EQ(out, c.encoded);
    EXPECT_EQ(EncodeDwgTextString(*transfer_, tb::Str255(c.text), c.style), c.encoded);
  }
  // Decoding gives the characters back, the escaped one included.
  EXPECT_EQ(DwgTextToPlainText(*transfer_, "a\\\\b%%d%%p%%c\\P\xE9\\U+03C0"),
            "a\\b\xA1\xB1\xBF\r\x8E\xB9");
  EXPECT_EQ(DwgTextToPlainText(*transfer_, "Room \\{A\\}"), "Room {A}");
  std::string none;
  TADTextStyle style = plain;
  EXPECT_FALSE(EncodeDwgFormattedText(*transfer_, tb::TEHandle(), "", style, none));
  EXPECT_EQ(EncodeDwgTextString(*transfer_, tb::Str255(""), plain), "");
  // Short strings stop at 255 bytes, before a code that would not fit.
  EXPECT_EQ(EncodeDwgTextString(*transfer_, tb::Str255(std::string(255, 'a')), plain).size(), 255u);
  EXPECT_EQ(EncodeDwgTextString(*transfer_, tb::Str255(std::string(254, 'a') + "\\"), plain),
            std::string(254, 'a'));
  // A height code reads back as the size it was written from.
  TADTextStyle sized = plain;
  sized.size = 24;
  std::string out;
  ASSERT_TRUE(EncodeDwgFormattedText(*transfer_, tb::TEHandle(), "h", sized, out));
  ASSERT_EQ(out.rfind("\\H", 0), 0u) << out;
  EXPECT_NEAR(Decode(out)[0].style.size, 24, 1);
}

TEST_F(DwgTextAppendTest, StyledRunsEncodeWithCodesWhereTheirStyleChanges) {
  const tb::Rect view{0, 0, 100, 200};
  tb::TEHandle te = tb::TEStyleNew(&view, &view);
  ASSERT_TRUE(te);
  TADTextStyle style = Base();
  DecodeDwgFormattedText(*transfer_, te, "ab\\Q15;cd\\Q0;ef", style);
  TADTextStyle start = Base();
  std::string out;
  ASSERT_TRUE(EncodeDwgFormattedText(*transfer_, te, {}, start, out));
  EXPECT_EQ(out, "ab\\Q15;cd\\Q0;ef");
  EXPECT_EQ(start.face, 0);
  // And back: italic set and cleared again.
  const std::vector<DwgTextRun> runs = Decode(out);
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[1].text, "cd");
  EXPECT_EQ(runs[1].style.face, 2);
  EXPECT_EQ(runs[2].style.face, 0);
  tb::TEDispose(te);
}

TEST_F(DwgTextDecodeTest, FormatParametersEndAtTheSemicolonOrTheTextsEnd) {
  std::string out;
  std::size_t at = 2;
  EXPECT_TRUE(ReadFormatParameter("\\H2.5;rest", at, out));
  EXPECT_EQ(out, "2.5");
  EXPECT_EQ(at, 6u);
  at = 2;
  EXPECT_FALSE(ReadFormatParameter("\\Farial", at, out));
  EXPECT_EQ(out, "arial");
  EXPECT_EQ(at, 7u);
  at = 9;
  EXPECT_FALSE(ReadFormatParameter("\\Farial", at, out));
  EXPECT_EQ(out, "");
  EXPECT_EQ(at, 7u);
}

// ---- Imported texts ---------------------------------------------------------------

void AddStyle(Drawing& d, const std::string& name, const std::string& font, double oblique = 0,
              double width = 1) {
  cad::TextStyleRecord rec;
  DwgTextStyleDefaults(d, rec);
  rec.name = name;
  rec.fontFile = font;
  rec.oblique = oblique;
  rec.widthFactor = width;
  ASSERT_TRUE(DwgAddTextStyle(d, rec));
}

TEST_F(DxfImportTest, TextStylesGiveTheirFontsAndAttributeDefinitionsTheirNames) {
  const std::string longTag(40, 'T');
  const fs::path path = WriteDxf("styles.dxf", [&](Drawing& d, EntityList& ms) {
    AddStyle(d, "DEJAVU", "DejaVu Sans.ttf");
    AddStyle(d, "SHAPES", "romans.shx");
    auto text = [&](std::int16_t type, const char* style, const std::string& value,
                    const std::string& tag) {
      Add(d, ms, type, "0", 256, [&](EntityHeader&, EntityBody& b) {
        auto& t = std::get<TextData>(b);
        t.height = 0.7;
        t.style = d.TextStyleByName(style)->handle;
        t.text = value;
        t.tag = tag;
      });
    };
    text(kEntText, "DEJAVU", "with font", "");
    text(kEntText, "SHAPES", "no such font", "");
    text(kEntAttdef, "STANDARD", "default %%d", "ROOM");
    text(kEntAttdef, "STANDARD", "", "EMPTY");
    text(kEntAttdef, "STANDARD", "v", longTag);
  });
  ASSERT_EQ(Import(path), 0);
  ASSERT_EQ(List2D().ElementCount(), 5);
  auto at = [&](int i) { return List2D().ElementAt(i); };
  EXPECT_EQ(TextRecord(at(0))->font, tb::FontNumberOf("DejaVu Sans"));
  EXPECT_EQ(TextRecord(at(1))->font, 1);
  struct Named {
    int index;
    std::string name, text;
  };
  const Named named[] = {
      {2, "ROOM", "default \xA1"}, {3, "EMPTY", "EMPTY"}, {4, longTag.substr(0, 31), "v"}};
  for (const Named& n : named) {
    SCOPED_TRACE(n.name);
    EXPECT_EQ(DefinitionName(at(n.index)), n.name);
    const std::uint8_t* pascal = TextRecord(at(n.index))->text;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(pascal + 1), pascal[0]), n.text);
  }
  // A height of 0.7 gives the size of 1 m; the font state is the user's
  // again after the import.
  EXPECT_EQ(TextRecord(at(0))->pointSize, TextRecord(at(1))->pointSize);
  EXPECT_EQ(handler_->textFont, ToolSettingsBlock().textFont);
}

// A TEXT gives its insertion point and a point along its rotation; the
// second point then moves to where the text ends.
TEST_F(DxfImportTest, ATextsTwoPointsSpanItsWidthAlongItsRotation) {
  const fs::path path = WriteDxf("span.dxf", [&](Drawing& d, EntityList& ms) {
    Add(d, ms, kEntText, "0", 256, [&](EntityHeader&, EntityBody& b) {
      auto& t = std::get<TextData>(b);
      t.insertion = {1, 2, 0};
      t.rotation = std::numbers::pi / 2;
      t.height = 0.7;
      t.text = "Outer wall";
    });
  });
  ASSERT_EQ(Import(path), 0);
  ASSERT_EQ(List2D().ElementCount(), 1);
  auto* tool = dynamic_cast<TOneLineTextTool*>(handler_->ToolOfKind(35));
  ASSERT_TRUE(tool);
  const TextElement& t = *TextRecord(List2D().ElementAt(0));
  const double width = TOneLineTextTool::MeasureText(t).width * tool->WorldPerPoint();
  ASSERT_GT(width, 1.5) << "ten characters of 1 m are wider than the unit step";
  EXPECT_NEAR(t.start.first, 2, 1e-9);
  EXPECT_NEAR(t.start.second, 1, 1e-9);
  // Up the sheet, as far as the text reaches.
  EXPECT_NEAR(t.direction.second, 1, 1e-6);
  EXPECT_NEAR(t.direction.first, 2 + width, 1e-6);
}

// TEXT entities in Bengali and Tamil, as a file in a Western code page holds
// them ("\\U+" codes), are imported in the script's character set with the
// style's font in that script; the code of a character ISCII lacks (the
// Bengali AU length mark) stays text, as the file has it, and the rest of
// its text is kept. Khanda ta, as its code or as ta, virama and joiner, is
// kept as the sequence; a joiner after no virama, which only the Hebrew and
// Arabic sets hold, is the replacement character in the Bengali text.
TEST_F(DxfImportTest, IndicTextsAreKeptInTheirScript) {
  struct Case {
    const char* file;  // the TEXT's value in the file
    int script;
    const char* kept;  // UTF-8
  };
  const Case cases[] = {
      // ক্ষ 12
      {"\\U+0995\\U+09CD\\U+09B7 12", tb::kBengaliScript,
       "\xE0\xA6\x95\xE0\xA7\x8D\xE0\xA6\xB7 12"},
      // தமிழ்
      {"\\U+0BA4\\U+0BAE\\U+0BBF\\U+0BB4\\U+0BCD", tb::kTamilScript,
       "\xE0\xAE\xA4\xE0\xAE\xAE\xE0\xAE\xBF\xE0\xAE\xB4\xE0\xAF\x8D"},
      // কৌ written with the AU length mark, which stays its code.
      {"\\U+0995\\U+09C7\\U+09D7", tb::kBengaliScript, "\xE0\xA6\x95\xE0\xA7\x87\\U+09D7"},
      // ভাৎ, and ভাত্‍ as the sequence, and a joiner after a vowel sign.
      {"\\U+09AD\\U+09BE\\U+09CE", tb::kBengaliScript,
       "\xE0\xA6\xAD\xE0\xA6\xBE\xE0\xA6\xA4\xE0\xA7\x8D\xE2\x80\x8D"},
      {"\\U+09AD\\U+09BE\\U+09A4\\U+09CD\\U+200D", tb::kBengaliScript,
       "\xE0\xA6\xAD\xE0\xA6\xBE\xE0\xA6\xA4\xE0\xA7\x8D\xE2\x80\x8D"},
      {"\\U+09AD\\U+09BE\\U+200D", tb::kBengaliScript, "\xE0\xA6\xAD\xE0\xA6\xBE?"},
  };
  const fs::path path = WriteDxf("indic.dxf", [&](Drawing& d, EntityList& ms) {
    AddStyle(d, "DEJAVU", "DejaVu Sans.ttf");
    double y = 0;
    for (const Case& c : cases) {
      Add(d, ms, kEntText, "0", 256, [&](EntityHeader&, EntityBody& b) {
        auto& t = std::get<TextData>(b);
        t.insertion = {0, y, 0};
        t.height = 0.7;
        t.style = d.TextStyleByName("DEJAVU")->handle;
        t.text = c.file;
      });
      y += 2;
    }
  });
  ASSERT_EQ(Import(path), 0);
  ASSERT_EQ(List2D().ElementCount(), static_cast<std::int32_t>(std::size(cases)));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.kept);
    const TextElement& t = *TextRecord(List2D().ElementAt(static_cast<std::int32_t>(i)));
    EXPECT_EQ(t.font, tb::FontNumberInScript("DejaVu Sans", c.script));
    EXPECT_EQ(tb::ScriptOfFont(t.font), c.script);
    const std::string bytes(reinterpret_cast<const char*>(t.text + 1), t.text[0]);
    EXPECT_EQ(tb::ScriptToUtf8(bytes, c.script), c.kept);
  }
}

class MTextImportTest : public DxfImportTest {
 protected:
  tb::Handle ImportOne(std::int16_t attachment, double width, const std::string& text) {
    const fs::path path = WriteDxf("mtext.dxf", [&](Drawing& d, EntityList& ms) {
      Add(d, ms, kEntMText, "0", 3, [&](EntityHeader&, EntityBody& b) {
        auto& m = std::get<MTextData>(b);
        m.insertion = {10, 20, 0};
        m.height = 0.35;
        m.referenceWidth = width;
        m.attachment = attachment;
        m.text = text;
      });
    });
    EXPECT_EQ(Import(path), 0);
    EXPECT_EQ(List2D().ElementCount(), 1);
    return List2D().ElementCount() == 1 ? List2D().ElementAt(0) : tb::kNoHandle;
  }
};

TEST_F(MTextImportTest, AttachmentsPlaceTheBlockAroundItsInsertionPoint) {
  struct Case {
    std::int16_t attachment;
    double left, up;  // fractions of the width and the height
    std::int16_t justification;
  };
  const Case cases[] = {
      {1, 0, 0, 0},    {2, 0.5, 0, 1}, {3, 1, 0, -1},  {4, 0, 0.5, 0}, {5, 0.5, 0.5, 1},
      {6, 1, 0.5, -1}, {7, 0, 1, 0},   {8, 0.5, 1, 1}, {9, 1, 1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attachment);
    tb::Handle h = ImportOne(c.attachment, 0, "Attached text");
    ASSERT_TRUE(h);
    const TextBlockElement* r = TextBlockRecord(h);
    ASSERT_NE(r, nullptr);
    EXPECT_GT(r->frameWidth, 0);
    EXPECT_GT(r->frameHeight, 0);
    EXPECT_NEAR(r->firstPoint.second, 10 - c.left * r->frameWidth, 1e-6);
    EXPECT_NEAR(r->firstPoint.first, 20 + c.up * r->frameHeight, 1e-6);
    EXPECT_EQ(r->justification, c.justification);
    TearDown();
    SetUp();
  }
}

TEST_F(MTextImportTest, ContentIsDecodedIntoStyledRunsInThePenColour) {
  tb::Handle h = ImportOne(1, 0, "Plain {\\Lunder}\\Pnext %%d");
  ASSERT_TRUE(h);
  const tb::TEHandle te = TextBlockTextRecord(h);
  ASSERT_TRUE(te);
  const tb::CharsHandle chars = tb::TEGetText(te);
  const std::string text(reinterpret_cast<const char*>(tb::Deref(chars)),
                         static_cast<std::size_t>(tb::TERecOf(te)->teLength));
  EXPECT_EQ(text, "Plain under\rnext \xA1");
  tb::TextStyle style;
  std::int16_t lineHeight = 0, ascent = 0;
  tb::TEGetStyle(0, &style, &lineHeight, &ascent, te);
  EXPECT_EQ(style.tsFace, 0);
  EXPECT_EQ(style.tsColor.red, IndexColour(3).red);
  EXPECT_EQ(style.tsColor.green, IndexColour(3).green);
  tb::TEGetStyle(7, &style, &lineHeight, &ascent, te);
  EXPECT_EQ(style.tsFace, 4);
  tb::TEGetStyle(13, &style, &lineHeight, &ascent, te);
  EXPECT_EQ(style.tsFace, 0);
}

TEST_F(MTextImportTest, AWidthNarrowerThanTheWidestWordLaysTheTextOutUnwrapped) {
  // 20 m holds every word: the frame keeps that width.
  tb::Handle wide = ImportOne(1, 20, "several short words");
  ASSERT_TRUE(wide);
  EXPECT_NEAR(TextBlockRecord(wide)->frameWidth, 20, 1e-6);
  const double wrappedHeight = TextBlockRecord(wide)->frameHeight;
  TearDown();
  SetUp();
  // 1 mm is narrower than any word: one unwrapped line, as wide as the text.
  tb::Handle narrow = ImportOne(1, 0.001, "several short words");
  ASSERT_TRUE(narrow);
  EXPECT_GT(TextBlockRecord(narrow)->frameWidth, 0.001);
  EXPECT_NEAR(TextBlockRecord(narrow)->frameHeight, wrappedHeight, 1e-6);
}

// A text longer than its element holds is cut where a character begins,
// never inside one, and the user is told how many were cut: MTEXTs past a
// text block's 32767 bytes whose characters (a degree sign after a Japanese
// or Korean letter) are two bytes in their script's set, TEXTs past a
// one-line text's 255 bytes. A text that fits is not counted.
TEST_F(DxfImportTest, TextsLongerThanTheirElementAreCutAtACharacterAndTheUserIsTold) {
  struct Case {
    const char* what;
    std::int16_t type;
    std::string text;  // in the file, ANSI_1252
    int script;
    std::size_t kept;     // bytes
    const char* lastTwo;  // the last character kept, in the script's set
  } const cases[] = {
      {"a Shift-JIS MTEXT", kEntMText, "\\U+65E5" + std::string(32760, '\xB0'), tb::kJapaneseScript,
       32766, "\x81\x8B"},
      {"an EUC-KR MTEXT", kEntMText, "\\U+D55C" + std::string(32760, '\xB0'), tb::kKoreanScript,
       32766, "\xA1\xC6"},
      {"a Shift-JIS TEXT", kEntText, "\\U+65E5" + std::string(200, '\xB0'), tb::kJapaneseScript,
       254, "\x81\x8B"},
      {"a TEXT of 300 letters", kEntText, std::string(300, 'A'), tb::kRomanScript, 255, "AA"},
      {"a TEXT that fits", kEntText, std::string(255, 'A'), tb::kRomanScript, 255, "AA"},
  };
  const fs::path path = WriteDxf("long.dxf", [&](Drawing& d, EntityList& ms) {
    for (const Case& c : cases) {
      Add(d, ms, c.type, "0", 256, [&](EntityHeader&, EntityBody& b) {
        if (auto* t = std::get_if<TextData>(&b)) {
          t->height = 0.7;
          t->text = c.text;
        } else {
          auto& m = std::get<MTextData>(b);
          m.height = 0.35;
          m.text = c.text;
        }
      });
    }
  });
  ASSERT_EQ(Import(path), 0);
  ASSERT_EQ(List2D().ElementCount(), static_cast<std::int32_t>(std::size(cases)));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.what);
    const tb::Handle h = List2D().ElementAt(static_cast<std::int32_t>(i));
    std::string bytes;
    std::int16_t font = 0;
    if (c.type == kEntMText) {
      const tb::TEHandle te = TextBlockTextRecord(h);
      ASSERT_TRUE(te);
      const std::int16_t length = tb::TERecOf(te)->teLength;
      bytes.assign(reinterpret_cast<const char*>(tb::Deref(tb::TEGetText(te))),
                   static_cast<std::size_t>(length));
      tb::TextStyle style;
      std::int16_t lineHeight = 0, ascent = 0;
      tb::TEGetStyle(std::int16_t(length - 1), &style, &lineHeight, &ascent, te);
      font = style.tsFont;
    } else {
      const TextElement& t = *TextRecord(h);
      bytes.assign(reinterpret_cast<const char*>(t.text + 1), t.text[0]);
      font = t.font;
    }
    EXPECT_EQ(tb::TextScriptOf(tb::ScriptOfFont(font)), c.script);
    EXPECT_EQ(bytes.size(), c.kept);
    EXPECT_EQ(bytes.substr(bytes.size() - 2), c.lastTwo);
  }
  ASSERT_EQ(alerts_.size(), 1u);
  EXPECT_EQ(alerts_[0],
            "4 texts of the file were longer than their elements hold and were cut short.");
}

TEST_F(DxfImportTest, AnMTextFollowsItsDirection) {
  const fs::path path = WriteDxf("turned.dxf", [&](Drawing& d, EntityList& ms) {
    Add(d, ms, kEntMText, "0", 256, [&](EntityHeader&, EntityBody& b) {
      auto& m = std::get<MTextData>(b);
      m.insertion = {1, 2, 0};
      m.direction = {0, 1, 0};
      m.height = 0.35;
      m.text = "Up";
    });
  });
  ASSERT_EQ(Import(path), 0);
  ASSERT_EQ(List2D().ElementCount(), 1);
  const TextBlockElement* r = TextBlockRecord(List2D().ElementAt(0));
  ASSERT_NE(r, nullptr);
  // The width runs up the sheet from the insertion point.
  EXPECT_NEAR(r->firstPoint.second, 1, 1e-9);
  EXPECT_NEAR(r->firstPoint.first, 2, 1e-9);
  EXPECT_NEAR(r->widthPoint.second, 1, 1e-6);
  EXPECT_GT(r->widthPoint.first, 2);
}

}  // namespace

namespace {

// Texts in fonts of the Greek, Cyrillic, Japanese, Hebrew, Arabic, Thai and
// Indic scripts: their characters go to the file in the drawing's code page, or as "\U+" codes
// where the page has none, and come back in the script's character set with
// the font's number in that script. Roman texts are written as before.
TEST_F(DwgTextDecodeTest, TextsOfOtherScriptsGoOutAsUnicodeAndComeBackInTheirScript) {
  struct Case {
    int script;
    const char* utf8;
    const char* page;     // the drawing's code page
    const char* escaped;  // the file's text in that page
  };
  const Case cases[] = {
      {tb::kGreekScript, "\xCE\x91\xCE\xB2 x", "ANSI_1252", "\\U+0391\\U+03B2 x"},
      {tb::kGreekScript, "\xCE\x91\xCE\xB2 x", "ANSI_1253", "\xC1\xE2 x"},
      {tb::kCyrillicScript, "\xD0\x96\xD1\x83\xD0\xBA", "ANSI_1252", "\\U+0416\\U+0443\\U+043A"},
      {tb::kCyrillicScript, "\xD0\x96\xD1\x83\xD0\xBA", "ANSI_1251", "\xC6\xF3\xEA"},
      // 本 has the trail byte of "{": it never reads as a brace.
      {tb::kJapaneseScript, "\xE6\x97\xA5\xE6\x9C\xAC", "ANSI_1252", "\\U+65E5\\U+672C"},
      // Hebrew and Arabic in reading order, and Thai.
      {tb::kHebrewScript, "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D 1", "ANSI_1252",
       "\\U+05E9\\U+05DC\\U+05D5\\U+05DD 1"},
      {tb::kHebrewScript, "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D 1", "ANSI_1255", "\xF9\xEC\xE5\xED 1"},
      {tb::kArabicScript, "\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85", "ANSI_1256", "\xD3\xE1\xC7\xE3"},
      {tb::kThaiScript, "\xE0\xB8\xAA\xE0\xB8\xB1", "ANSI_1252", "\\U+0E2A\\U+0E31"},
      {tb::kThaiScript, "\xE0\xB8\xAA\xE0\xB8\xB1", "ANSI_874", "\xCA\xD1"},
      // The Indic scripts, which no ANSI code page holds: क्ष, ক্ষ, தமிழ்.
      {tb::kDevanagariScript, "\xE0\xA4\x95\xE0\xA5\x8D\xE0\xA4\xB7", "ANSI_1252",
       "\\U+0915\\U+094D\\U+0937"},
      {tb::kBengaliScript, "\xE0\xA6\x95\xE0\xA7\x8D\xE0\xA6\xB7", "ANSI_1252",
       "\\U+0995\\U+09CD\\U+09B7"},
      {tb::kTamilScript, "\xE0\xAE\xA4\xE0\xAE\xAE\xE0\xAE\xBF\xE0\xAE\xB4\xE0\xAF\x8D",
       "ANSI_1252", "\\U+0BA4\\U+0BAE\\U+0BBF\\U+0BB4\\U+0BCD"},
      // ISCII's pairs: OM, and the chillu ൻ kept as na, virama and joiner.
      {tb::kDevanagariScript, "\xE0\xA5\x90", "ANSI_1252", "\\U+0950"},
      {tb::kMalayalamScript, "\xE0\xB4\xA8\xE0\xB5\x8D\xE2\x80\x8D", "ANSI_1252",
       "\\U+0D28\\U+0D4D\\U+200D"},
  };
  const std::int16_t roman = tb::FontNumberOf("DejaVu Sans");
  ASSERT_NE(roman, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.page) + " " + c.utf8);
    if (cad::DwgCodePageIndex(c.page) < 0) {
      ADD_FAILURE() << "code page missing";
      continue;
    }
    SetCodePage(c.page);
    const std::int16_t font = tb::FontNumberInScript("DejaVu Sans", c.script);
    ASSERT_EQ(tb::ScriptOfFont(font), c.script);
    const std::string bytes = tb::Utf8ToScript(c.utf8, c.script);
    TADTextStyle style{font, 0, 0, 0, {0, 0, 0}};
    TADTextStyle start{font, 0, 0, 0, {0, 0, 0}};
    std::string out;
    ASSERT_TRUE(EncodeDwgFormattedText(*transfer_, tb::TEHandle(), bytes, style, out));
    EXPECT_EQ(out, "\\FDejaVu Sans;" + std::string(c.escaped));
    // Back, as a one-line text starting in the Roman font: the characters
    // in the script's set and the font's number in the script.
    std::int16_t read = roman;
    EXPECT_EQ(DwgTextToPlainText(*transfer_, c.escaped, &read), bytes);
    EXPECT_EQ(read, font);
    // And as styled runs.
    TADTextStyle runStyle = start;
    runStyle.font = roman;
    const std::vector<DwgTextRun> runs = DecodeDwgTextRuns(*transfer_, c.escaped, runStyle);
    EXPECT_EQ(Joined(runs), bytes);
    ASSERT_FALSE(runs.empty());
    EXPECT_EQ(runs.back().style.font, font);
  }
  // Roman characters after the script's go back to the Roman font.
  SetCodePage("ANSI_1252");
  TADTextStyle mixed = Base();
  mixed.font = roman;
  const std::vector<DwgTextRun> runs = DecodeDwgTextRuns(*transfer_, "\\U+0416 \xE9", mixed);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(tb::ScriptOfFont(runs[0].style.font), tb::kCyrillicScript);
  EXPECT_EQ(runs[0].text, "\x86 ");
  EXPECT_EQ(runs[1].style.font, roman);
  EXPECT_EQ(runs[1].text, "\x8E");
  // Without a font to follow, a plain text keeps the characters it can.
  EXPECT_EQ(DwgTextToPlainText(*transfer_, "a\xE9"), "a\x8E");
}

}  // namespace
