// DWF export through the filter engine and the "EMDWF2.FLT" module: a
// small reader of the readable opcode forms parses the written stream back
// (header, units, view, every element with its logical coordinates turned
// back into millimetres, colours, fills, weights, fonts and texts), for a
// drawing saved with Save As and the DWF type, an empty drawing, texts
// whose characters need quoting, a drawing far from the origin, and
// pictures, whose RGB images the reader takes from their binary opcodes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "attributes/attribute_tables.h"
#include "attributes/document_binding.h"
#include "core/app_globals.h"
#include "core/layout.h"
#include "core/scratch_buffer.h"
#include "document/element_record.h"
#include "document/exchange_dispatch.h"
#include "document/file_handler.h"
#include "document/layer_handler.h"
#include "exchange/filters/filter_dispatch.h"
#include "exchange/filters/filter_import_translator.h"
#include "filter_test_support.h"
#include "filters/cgi_calls.h"
#include "platform/quickdraw/drawing.h"
#include "platform/text/four_char_code.h"
#include "platform/win32/library_loading.h"
#include "tools2d/one_line_text.h"

namespace dwf_export_test {
namespace {

namespace fs = std::filesystem;

// ---- The reader ----

// One item of an extended opcode: a word (a bare token), a quoted string
// (already decoded, as UTF-8) or a nested list.
struct Item {
  enum Kind { kWord, kString, kList } kind = kWord;
  std::string text;
  std::vector<Item> kids;
};

// One opcode: its name ("L", "P", "R", "F", "f" or an extended name) and
// its operands (for an extended one, the items after the name).
struct Op {
  std::string name;
  std::vector<std::int64_t> numbers;  // single-byte readable forms
  std::vector<Item> items;            // extended forms
  std::string bytes;                  // extended binary: the operands
};

struct Parsed {
  std::string header;
  std::vector<Op> ops;
  std::string error;  // empty when the stream parsed whole
};

class Reader {
 public:
  explicit Reader(const std::string& s) : s_(s) {}

  Parsed Parse() {
    Parsed out;
    Space();
    if (!Peek('(')) return Fail(out, "no header");
    Item header = List();
    if (header.kids.size() != 2) return Fail(out, "bad header");
    out.header = header.kids[0].text + " " + header.kids[1].text;
    while (true) {
      Space();
      if (at_ >= s_.size()) return Fail(out, "no trailer");
      const char c = s_[at_];
      Op op;
      if (c == '{') {
        // "{", the count of the bytes after it up to and including "}",
        // the two-byte opcode, its operands.
        if (at_ + 5 > s_.size()) return Fail(out, "short binary opcode");
        const std::uint32_t size = std::uint32_t(Le(at_ + 1, 4));
        if (size < 3 || at_ + 5 + size > s_.size()) return Fail(out, "binary opcode past the end");
        if (s_[at_ + 5 + size - 1] != '}') return Fail(out, "binary opcode without its end");
        char name[8];
        std::snprintf(name, sizeof name, "{%04X}", unsigned(Le(at_ + 5, 2)));
        op.name = name;
        op.bytes = s_.substr(at_ + 7, size - 3);
        at_ += 5 + size;
        out.ops.push_back(op);
        continue;
      }
      if (c == '(') {
        Item list = List();
        if (!error_.empty()) return Fail(out, error_);
        if (list.kids.empty() || list.kids[0].kind != Item::kWord) return Fail(out, "bad opcode");
        op.name = list.kids[0].text;
        op.items.assign(list.kids.begin() + 1, list.kids.end());
        out.ops.push_back(op);
        if (op.name == "EndOfDWF") break;
        continue;
      }
      ++at_;
      op.name = std::string(1, c);
      std::size_t count = 0;
      if (c == 'L') count = 4;
      if (c == 'R') count = 3;
      if (c == 'P') {
        const std::int64_t n = Integer();
        if (n < 1 || n > 100000) return Fail(out, "bad count");
        op.numbers.push_back(n);
        count = std::size_t(2 * n);
      }
      if (c != 'L' && c != 'R' && c != 'P' && c != 'F' && c != 'f')
        return Fail(out, std::string("unknown opcode ") + c);
      for (std::size_t k = 0; k < count; ++k) op.numbers.push_back(Integer());
      if (!error_.empty()) return Fail(out, error_);
      out.ops.push_back(op);
    }
    Space();
    if (at_ != s_.size()) return Fail(out, "bytes after the trailer");
    return out;
  }

 private:
  Parsed& Fail(Parsed& p, const std::string& why) {
    p.error = why + " at " + std::to_string(at_);
    return p;
  }
  bool Peek(char c) const { return at_ < s_.size() && s_[at_] == c; }
  std::uint64_t Le(std::size_t at, int n) const {
    std::uint64_t v = 0;
    for (int k = n; k-- > 0;) v = v << 8 | static_cast<unsigned char>(s_[at + std::size_t(k)]);
    return v;
  }
  void Space() {
    while (at_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[at_]))) ++at_;
  }
  // An integer, then a comma or whitespace.
  std::int64_t Integer() {
    Space();
    std::size_t end = at_;
    if (end < s_.size() && s_[end] == '-') ++end;
    while (end < s_.size() && std::isdigit(static_cast<unsigned char>(s_[end]))) ++end;
    if (end == at_) {
      error_ = "number expected";
      return 0;
    }
    const std::int64_t v = std::stoll(s_.substr(at_, end - at_));
    at_ = end;
    if (Peek(',')) ++at_;
    return v;
  }
  Item List() {
    Item list;
    list.kind = Item::kList;
    ++at_;  // (
    while (true) {
      Space();
      if (at_ >= s_.size()) {
        error_ = "unclosed list";
        return list;
      }
      const char c = s_[at_];
      if (c == ')') {
        ++at_;
        return list;
      }
      if (c == '(') {
        list.kids.push_back(List());
        continue;
      }
      Item item;
      if (c == '\'') {
        const std::size_t end = s_.find('\'', at_ + 1);
        if (end == std::string::npos) {
          error_ = "unclosed quote";
          return list;
        }
        item.kind = Item::kString;
        item.text = s_.substr(at_ + 1, end - at_ - 1);
        at_ = end + 1;
      } else if (c == '"') {
        const std::size_t end = s_.find('"', at_ + 1);
        const std::string hex =
            end == std::string::npos ? std::string() : s_.substr(at_ + 1, end - at_ - 1);
        if (end == std::string::npos || hex.size() % 4 != 0) {
          error_ = "bad hex string";
          return list;
        }
        item.kind = Item::kString;
        std::u16string units;
        for (std::size_t k = 0; k < hex.size(); k += 4)
          units.push_back(char16_t(std::stoul(hex.substr(k, 4), nullptr, 16)));
        for (std::size_t k = 0; k < units.size(); ++k) {
          char32_t cp = units[k];
          if (cp >= 0xD800 && cp < 0xDC00 && k + 1 < units.size()) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (units[++k] - 0xDC00);
          }
          item.text += Utf8(cp);
        }
        at_ = end + 1;
      } else {
        const std::size_t start = at_;
        while (at_ < s_.size() && !std::isspace(static_cast<unsigned char>(s_[at_])) &&
               s_[at_] != '(' && s_[at_] != ')')
          ++at_;
        item.text = s_.substr(start, at_ - start);
      }
      list.kids.push_back(item);
    }
  }
  static std::string Utf8(char32_t cp) {
    std::string out;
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
    return out;
  }

  const std::string& s_;
  std::size_t at_ = 0;
  std::string error_;
};

// Two integers of a word "x,y".
std::array<std::int64_t, 2> Pair(const Item& item) {
  const std::size_t comma = item.text.find(',');
  if (comma == std::string::npos) return {-1, -1};
  return {std::stoll(item.text.substr(0, comma)), std::stoll(item.text.substr(comma + 1))};
}

// A drawn element as the reader sees it, in millimetres of the drawing.
struct Drawn {
  std::string kind;  // line, polyline, fill, circle, ellipse, text
  std::vector<std::array<double, 2>> points;
  std::array<int, 4> colour{};
  double weight = 0;   // millimetres
  double radius[2]{};  // circle, ellipse
  double tilt = 0;     // ellipse, text: degrees
  double height = 0;   // text
  std::string text, font;
  std::int64_t columns = 0, rows = 0;  // image
  std::string pixels;                  // image: RGB, rows from the top
};

// The stream interpreted: attributes kept until changed, coordinates
// turned back through the inverse of the units matrix.
struct Picture {
  std::string units;
  double scale = 0, offset[2]{};
  std::array<std::int64_t, 4> view{};
  std::vector<Drawn> drawn;
  std::string error;
};

Picture Interpret(const Parsed& p) {
  Picture pic;
  if (!p.error.empty()) {
    pic.error = p.error;
    return pic;
  }
  std::array<int, 4> colour{255, 255, 255, 255};
  double weight = 0;
  bool fill = false;
  Drawn font;
  auto mm = [&](std::int64_t x, std::int64_t y) {
    EXPECT_GE(x, 0);
    EXPECT_GE(y, 0);
    EXPECT_LE(x, 2147483647);
    EXPECT_LE(y, 2147483647);
    return std::array<double, 2>{double(x) / pic.scale + pic.offset[0],
                                 double(y) / pic.scale + pic.offset[1]};
  };
  for (const Op& op : p.ops) {
    Drawn d;
    d.colour = colour;
    d.weight = weight / pic.scale;
    if (op.name == "Units") {
      // mm ((k 0 0 0) (0 k 0 0) (0 0 1 0) (tx ty 0 1))
      if (op.items.size() != 2 || op.items[1].kids.size() != 4) {
        pic.error = "bad units";
        return pic;
      }
      pic.units = op.items[0].text;
      const auto& m = op.items[1].kids;
      pic.scale = std::stod(m[0].kids[0].text);
      EXPECT_EQ(std::stod(m[1].kids[1].text), pic.scale);
      pic.offset[0] = -std::stod(m[3].kids[0].text) / pic.scale;
      pic.offset[1] = -std::stod(m[3].kids[1].text) / pic.scale;
    } else if (op.name == "View") {
      const auto a = Pair(op.items.at(0)), b = Pair(op.items.at(1));
      pic.view = {a[0], a[1], b[0], b[1]};
    } else if (op.name == "Color") {
      const std::string& t = op.items.at(0).text;
      EXPECT_EQ(
          std::sscanf(t.c_str(), "%d,%d,%d,%d", &colour[0], &colour[1], &colour[2], &colour[3]), 4)
          << t;
    } else if (op.name == "LineWeight") {
      weight = std::stod(op.items.at(0).text);
    } else if (op.name == "F" || op.name == "f") {
      fill = op.name == "F";
    } else if (op.name == "L") {
      d.kind = "line";
      d.points = {mm(op.numbers[0], op.numbers[1]), mm(op.numbers[2], op.numbers[3])};
      pic.drawn.push_back(d);
    } else if (op.name == "P") {
      d.kind = fill ? "fill" : "polyline";
      for (std::size_t k = 1; k + 1 < op.numbers.size(); k += 2)
        d.points.push_back(mm(op.numbers[k], op.numbers[k + 1]));
      pic.drawn.push_back(d);
    } else if (op.name == "R") {
      d.kind = fill ? "filled circle" : "circle";
      d.points = {mm(op.numbers[0], op.numbers[1])};
      d.radius[0] = d.radius[1] = double(op.numbers[2]) / pic.scale;
      pic.drawn.push_back(d);
    } else if (op.name == "Ellipse") {
      d.kind = fill ? "filled ellipse" : "ellipse";
      const auto c = Pair(op.items.at(0)), r = Pair(op.items.at(1));
      d.points = {mm(c[0], c[1])};
      d.radius[0] = double(r[0]) / pic.scale;
      d.radius[1] = double(r[1]) / pic.scale;
      d.tilt = std::stod(op.items.at(3).text) * 360.0 / 65536.0;
      pic.drawn.push_back(d);
    } else if (op.name == "Font") {
      for (const Item& field : op.items) {
        const std::string& name = field.kids.at(0).text;
        if (name == "Name") font.font = field.kids.at(1).text;
        if (name == "Height") font.height = std::stod(field.kids.at(1).text) / pic.scale;
        if (name == "Rotation") font.tilt = std::stod(field.kids.at(1).text) * 360.0 / 65536.0;
      }
    } else if (op.name == "Text") {
      d.kind = "text";
      const auto at = Pair(op.items.at(0));
      d.points = {mm(at[0], at[1])};
      d.text = op.items.at(1).text;
      d.font = font.font;
      d.height = font.height;
      d.tilt = font.tilt;
      pic.drawn.push_back(d);
    } else if (op.name == "{0006}") {
      // Columns, rows, lower left, upper right, id, byte count, pixels.
      d.kind = "image";
      const std::string& b = op.bytes;
      auto le = [&](std::size_t at, int n) {
        std::uint64_t v = 0;
        for (int k = n; k-- > 0;)
          v = v << 8 | static_cast<unsigned char>(b.at(at + std::size_t(k)));
        return v;
      };
      if (b.size() < 28) {
        pic.error = "short image";
        return pic;
      }
      d.columns = std::int64_t(le(0, 2));
      d.rows = std::int64_t(le(2, 2));
      d.points = {mm(std::int32_t(le(4, 4)), std::int32_t(le(8, 4))),
                  mm(std::int32_t(le(12, 4)), std::int32_t(le(16, 4)))};
      EXPECT_EQ(le(20, 4), 0u) << "the image's id";
      const std::size_t count = le(24, 4);
      EXPECT_EQ(count, std::size_t(d.columns * d.rows * 3));
      EXPECT_EQ(b.size(), 28 + count) << "the image's size counts its pixels";
      d.pixels = b.substr(28);
      pic.drawn.push_back(d);
    } else if (op.name != "EndOfDWF") {
      pic.error = "unexpected opcode " + op.name;
    }
  }
  return pic;
}

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// ---- The exports ----

// The oval drawn in a rectangle by its corners.
constexpr std::int16_t kOvalCommand = 1880;

// The tests' save dialog: the DWF type and the file it names.
fs::path gChosen;
bool ChooseDwf(const SaveDialogParameters&, const std::vector<fw::OSType>&,
               SaveDialogAnswer* answer) {
  answer->type = tb::FourCC("DWF ");
  answer->path = gChosen;
  return true;
}

class DwfExport : public filter_test::FilterTest {
 protected:
  void SetUp() override {
    FilterTest::SetUp();
    savedFront_ = gFrontDocument;
    gFrontDocument = doc_;
    doc_->displayState.documentMode = 1;
    if (!GlobalScratchBuffer().base) InitScratchBuffer(&GlobalScratchBuffer());
    InitDrawingTables();
    SetFilterFolderOverride(fs::path(ORB_FILTER_DIR));
    // The export writes the drawing's own millimetres (world metres x 1000).
    mm_ = 0.001;
  }
  void TearDown() override {
    gFrontDocument = savedFront_;
    FilterTest::TearDown();
  }

  // An element of the tool of `command` through points given in the
  // drawing's millimetres as (x, y).
  tb::Handle Add(std::int16_t command, std::vector<std::array<double, 2>> points,
                 std::int16_t fill = 0) {
    TTool* tool = doc_->toolHandler->FindToolById(command);
    EXPECT_NE(tool, nullptr);
    if (!tool) return {};
    std::vector<Point2DRecord> p;
    for (const auto& q : points) p.push_back(Point2DRecord{q[1] * mm_, q[0] * mm_, 0});
    const tb::Handle h = BuildElementWithTool(*doc_->currentSpace, *tool, std::int16_t(p.size()),
                                              p.data(), false, false, false);
    EXPECT_TRUE(h);
    if (!h) return {};
    ElementHeader(h)->fillPattern = fill;
    ElementHeader(h)->pen.startHead = 0;
    ElementHeader(h)->pen.endHead = 0;
    doc_->currentSpace->AddElement(h, false, false, false);
    return h;
  }
  tb::Handle AddText(std::array<double, 2> at, std::array<double, 2> towards,
                     const std::string& macRoman) {
    const tb::Handle text = Add(kOneLineTextCommand, {at, towards});
    auto* tool = dynamic_cast<TOneLineTextTool*>(ToolOfElement(text));
    EXPECT_NE(tool, nullptr);
    if (tool) SetOneLineTextString(*tool, text, tb::Str255(macRoman));
    return text;
  }

  // Exports with code 19 through the filter dispatch; the stream read
  // back.
  Picture Export(const std::string& name) {
    const fs::path out = folder_ / name;
    alerts_.clear();
    EXPECT_EQ(RunGraphicsFilter(*doc_, out, false, 19), 0);
    EXPECT_TRUE(alerts_.empty()) << (alerts_.empty() ? "" : alerts_[0]);
    text_ = ReadFile(out);
    return Interpret(Reader(text_).Parse());
  }

  std::vector<const Drawn*> Of(const Picture& p, const std::string& kind) {
    std::vector<const Drawn*> out;
    for (const Drawn& d : p.drawn)
      if (d.kind == kind) out.push_back(&d);
    return out;
  }

  double mm_ = 1;
  std::string text_;
  fw::TDocument* savedFront_ = nullptr;
};

void ExpectNear(const std::array<double, 2>& a, const std::array<double, 2>& b, double tol,
                const std::string& what) {
  EXPECT_NEAR(a[0], b[0], tol) << what;
  EXPECT_NEAR(a[1], b[1], tol) << what;
}

// The user's Save As with the DWF type: the filter engine's route writes
// the stream, and every element comes back with its place, colour, fill,
// weight and text.
TEST_F(DwfExport, SaveAsDwfWritesEveryElementOfTheDrawing) {
  RegisterGraphicsFilterExchange();
  TAttributeTables* tables = DocumentAttributeTables(*doc_);
  ASSERT_NE(tables, nullptr);
  const tb::Handle red = Add(kPolylineCommand, {{0, 0}, {0, 80}, {40, 80}});
  ElementHeader(red)->penColour = tb::RGBColor{0xFFFF, 0, 0};
  ElementHeader(red)->pen.lineWeight = 2;
  const tb::Handle square = Add(kRectangleCommand, {{10, 10}, {30, 40}}, 1);
  ElementHeader(square)->fillColour = tb::RGBColor{0, 0x8080, 0};
  Add(kPolylineCommand, {{40, 10}, {40, 30}, {60, 20}}, 1);
  Add(kCircleCommand, {{20, 60}, {20, 70}});
  // The oval in its rectangle goes out as an ellipse.
  Add(kOvalCommand, {{70, 50}, {90, 60}});
  AddText({50, 45}, {80, 45}, "Orbidraft");

  gChosen = folder_ / "plan.dwf";
  const SaveDialogRunner previous = SetSaveDialogRunner(ChooseDwf);
  alerts_.clear();
  const bool handled = doc_->DoDocumentCommand(32);
  SetSaveDialogRunner(previous);
  RegisterExchangeWriter(ExchangeRoute::kFilterEngine, {});
  RegisterExchangeReader(ExchangeRoute::kFilterEngine, {});
  EXPECT_TRUE(handled);
  EXPECT_TRUE(alerts_.empty()) << (alerts_.empty() ? "" : alerts_[0]);
  ASSERT_TRUE(fs::exists(gChosen));
  text_ = ReadFile(gChosen);
  const Parsed parsed = Reader(text_).Parse();
  ASSERT_EQ(parsed.error, "") << text_;
  EXPECT_EQ(text_.rfind("(DWF V00.55)", 0), 0u);
  EXPECT_EQ(parsed.header, "DWF V00.55");
  EXPECT_EQ(parsed.ops.back().name, "EndOfDWF");
  const Picture pic = Interpret(parsed);
  ASSERT_EQ(pic.error, "") << text_;
  EXPECT_EQ(pic.units, "mm");
  // The view is the extent: from 0,0 to 2^30 on the longer side.
  EXPECT_EQ(pic.view[0], 0);
  EXPECT_EQ(pic.view[1], 0);
  EXPECT_EQ(std::max(pic.view[2], pic.view[3]), 1073741824);
  const double tol = 1e-6;

  // The red polyline, its weight the table's paper width at the drawing's
  // scale, as its coordinates are.
  const auto polylines = Of(pic, "polyline");
  ASSERT_FALSE(polylines.empty()) << text_;
  const Drawn& first = *polylines[0];
  ASSERT_EQ(first.points.size(), 3u);
  ExpectNear(first.points[0], {0, 0}, tol, "polyline");
  ExpectNear(first.points[1], {0, 80}, tol, "polyline");
  ExpectNear(first.points[2], {40, 80}, tol, "polyline");
  EXPECT_EQ(first.colour, (std::array<int, 4>{255, 0, 0, 255}));
  EXPECT_NEAR(first.weight, tables->LineWeights().Weight(2) * 1000 * doc_->layout->drawingScale,
              1e-3);
  EXPECT_NE(doc_->layout->drawingScale, 1.0) << "a scale that shows the weight's unit";

  // Two fills: the green square and the black-outlined triangle, each
  // stroked again as a closed outline.
  const auto fills = Of(pic, "fill");
  ASSERT_EQ(fills.size(), 2u) << text_;
  EXPECT_EQ(fills[0]->colour, (std::array<int, 4>{0, 128, 0, 255}));
  std::vector<std::array<double, 2>> corners = fills[0]->points;
  ASSERT_EQ(corners.size(), 5u);
  ExpectNear(corners.front(), corners.back(), tol, "closed");
  for (const auto& c : corners) {
    EXPECT_TRUE(std::fabs(c[0] - 10) < tol || std::fabs(c[0] - 30) < tol) << c[0];
    EXPECT_TRUE(std::fabs(c[1] - 10) < tol || std::fabs(c[1] - 40) < tol) << c[1];
  }
  ASSERT_EQ(fills[1]->points.size(), 4u);
  ExpectNear(fills[1]->points[2], {60, 20}, tol, "triangle");
  EXPECT_EQ(polylines.size(), 3u) << "the polyline and the two outlines";
  for (const Drawn* d : polylines) EXPECT_EQ(d->colour[3], 255);

  // The circle as a circle, the ellipse with its radii along the axes.
  const auto circles = Of(pic, "circle");
  ASSERT_EQ(circles.size(), 1u) << text_;
  ExpectNear(circles[0]->points[0], {20, 60}, tol, "circle");
  EXPECT_NEAR(circles[0]->radius[0], 10, tol);
  const auto ellipses = Of(pic, "ellipse");
  ASSERT_EQ(ellipses.size(), 1u) << text_;
  ExpectNear(ellipses[0]->points[0], {80, 55}, tol, "ellipse");
  EXPECT_NEAR(ellipses[0]->radius[0], 10, tol);
  EXPECT_NEAR(ellipses[0]->radius[1], 5, tol);
  EXPECT_NEAR(ellipses[0]->tilt, 0, 1e-2);

  // The text on its baseline point, horizontal, in its font.
  const auto texts = Of(pic, "text");
  ASSERT_EQ(texts.size(), 1u) << text_;
  EXPECT_EQ(texts[0]->text, "Orbidraft");
  ExpectNear(texts[0]->points[0], {50, 45}, 1e-3, "text");
  EXPECT_NEAR(texts[0]->tilt, 0, 1e-2);
  EXPECT_GT(texts[0]->height, 0);
  EXPECT_FALSE(texts[0]->font.empty());
}

// A picture of the drawing goes out as an RGB image at its place: the red
// square painted into it comes back as red pixels.
TEST_F(DwfExport, APictureElementBecomesAnImageOfItsPixels) {
  ASSERT_TRUE(AddPaintedPicture(tb::Rect{0, 0, 20, 40}, tb::RGBColor{0xFFFF, 0, 0}));

  const Picture pic = Export("picture.dwf");
  ASSERT_EQ(pic.error, "") << text_;
  const auto images = Of(pic, "image");
  ASSERT_FALSE(images.empty()) << text_;
  std::int64_t rows = 0;
  std::size_t red = 0, cells = 0;
  for (const Drawn* d : images) {
    EXPECT_GT(d->columns, 0);
    rows += d->rows;
    ASSERT_EQ(d->pixels.size(), std::size_t(d->columns * d->rows * 3));
    EXPECT_LT(d->points[0][0], d->points[1][0]);
    EXPECT_LT(d->points[0][1], d->points[1][1]);
    for (std::size_t k = 0; k + 2 < d->pixels.size(); k += 3, ++cells)
      if (std::uint8_t(d->pixels[k]) == 255 && d->pixels[k + 1] == 0 && d->pixels[k + 2] == 0)
        ++red;
  }
  EXPECT_GT(rows, 0);
  // The picture is wholly red; its cells padded to whole rows may not be.
  EXPECT_GT(red, cells / 2) << red << " of " << cells;
}

// Edge cases through the dispatch with the export code: each file parses
// whole, from its header to its trailer.
TEST_F(DwfExport, AnEmptyDrawingIsAHeaderUnitsViewAndTrailer) {
  const Picture pic = Export("empty.dwf");
  ASSERT_EQ(pic.error, "") << text_;
  EXPECT_TRUE(pic.drawn.empty()) << text_;
  EXPECT_EQ(pic.units, "mm");
  EXPECT_GT(pic.scale, 0);
  EXPECT_EQ(text_.substr(text_.size() - 11), "(EndOfDWF)\n");
}

TEST_F(DwfExport, TextsKeepEveryCharacterWhateverItNeedsForQuoting) {
  struct Case {
    std::string macRoman;
    std::string utf8;
    std::string written;  // how the string stands in the stream
  };
  const Case cases[] = {
      {"Plain", "Plain", " Plain)"},
      {"two words", "two words", " 'two words')"},
      {"it's (x)", "it's (x)", " \"00690074002700730020002800780029\")"},
      {"Caf\x8E", "Caf\xC3\xA9", " \"00430061006600E9\")"},
      {"a\"b)", "a\"b)", " \"0061002200620029\")"},
  };
  double y = 0;
  for (const Case& c : cases) AddText({0, y += 10}, {50, y}, c.macRoman);
  const Picture pic = Export("texts.dwf");
  ASSERT_EQ(pic.error, "") << text_;
  const auto texts = Of(pic, "text");
  ASSERT_EQ(texts.size(), std::size(cases)) << text_;
  for (std::size_t k = 0; k < texts.size(); ++k) {
    SCOPED_TRACE(cases[k].written);
    EXPECT_EQ(texts[k]->text, cases[k].utf8);
    ExpectNear(texts[k]->points[0], {0, 10.0 * double(k + 1)}, 1e-3, "baseline");
  }
  for (const Case& c : cases) EXPECT_NE(text_.find(c.written), std::string::npos) << c.written;
}

TEST_F(DwfExport, ADrawingFarFromTheOriginKeepsItsPlaceAndPrecision) {
  // A kilometre away, a tenth of a millimetre apart.
  const double far = 1e6;
  Add(kPolylineCommand, {{far, far}, {far + 0.1, far}, {far + 0.1, far + 50}});
  const Picture pic = Export("far.dwf");
  ASSERT_EQ(pic.error, "") << text_;
  const auto lines = Of(pic, "polyline");
  ASSERT_EQ(lines.size(), 1u) << text_;
  ASSERT_EQ(lines[0]->points.size(), 3u);
  // The polyline may be held either way round.
  std::vector<std::array<double, 2>> points = lines[0]->points;
  if (std::fabs(points[0][1] - far) > 1) std::reverse(points.begin(), points.end());
  ExpectNear(points[0], {far, far}, 1e-6, "start");
  ExpectNear(points[1], {far + 0.1, far}, 1e-6, "second");
  ExpectNear(points[2], {far + 0.1, far + 50}, 1e-6, "end");
  // The logical coordinates stay within 31 bits: the picture starts at 0,0.
  EXPECT_EQ(pic.view[0], 0);
  EXPECT_EQ(pic.view[3], 1073741824);
}

// The module alone, fed the engine's records: what the drawing's elements
// do not reach from the walker (a tilted ellipse, filled circles, a polygon
// set with a hole, separate lines, a turned text in a named font).
CgiCall Call(int index, std::vector<std::int64_t> ints, std::vector<double> reals = {},
             std::vector<std::string> texts = {}) {
  CgiCall c;
  c.index = index;
  c.ints = std::move(ints);
  c.reals = std::move(reals);
  c.texts = std::move(texts);
  return c;
}

// A cell array of `cols` by `rows` RGB cells between P (top left) and Q.
CgiCall Cells(std::int64_t cols, std::int64_t rows, std::vector<double> pqr,
              std::vector<std::uint8_t> rgb) {
  CgiCall c = Call(107, {cols, rows, -24, 0}, std::move(pqr));
  c.bytes = std::move(rgb);
  return c;
}

using DriverEntry = std::int32_t (*)(std::uint32_t, std::int32_t, void*, std::uint32_t);

// Hands a module's output driver a window call (0, 0 to 100, 100) and the
// calls, between the output's open on `out` and its committed close; true
// when the driver answered each with 0.
bool ExportCalls(DriverEntry entry, const fs::path& out, const std::vector<CgiCall>& calls) {
  const std::string target = out.string();
  CgiOutputOpen open{target.c_str()};
  if (entry(0, kFilterDriverOpen, &open, 0) != 0) return false;
  std::vector<CgiCall> all = {Call(58, {}, {0, 0, 100, 100})};
  all.insert(all.end(), calls.begin(), calls.end());
  for (const CgiCall& call : all) {
    std::vector<std::uint8_t> record;
    AppendCgiRecord(call, record);
    if (entry(0, kFilterDriverElement, record.data(), 0) != 0) return false;
  }
  std::int32_t commit = 1;
  return entry(0, kFilterDriverClose, &commit, 0) == 0;
}

// Pixel bytes that differ from cell to cell.
std::vector<std::uint8_t> Ramp(std::size_t cells) {
  std::vector<std::uint8_t> rgb(cells * 3);
  for (std::size_t k = 0; k < rgb.size(); ++k) rgb[k] = std::uint8_t(k * 7 + k / 251);
  return rgb;
}

TEST_F(DwfExport, EachCallBecomesItsOpcode) {
  w32::HMODULE module = w32::LoadLibraryA((fs::path(ORB_FILTER_DIR) / "EMDWF2.FLT").c_str());
  ASSERT_NE(module, nullptr);
  const auto entry = w32::GetProc<DriverEntry>(module, "dd_entry");
  ASSERT_NE(entry, nullptr);
  const double c30 = std::cos(M_PI / 6), s30 = std::sin(M_PI / 6);
  struct Case {
    const char* name;
    std::vector<CgiCall> calls;
    std::vector<std::string> kinds;
    std::function<void(const Picture&)> check;
  };
  const Case cases[] = {
      {"a tilted ellipse",
       {Call(116, {}, {50, 50, 50 + 10 * c30, 50 + 10 * s30, 50 - 5 * s30, 50 + 5 * c30})},
       {"ellipse"},
       [](const Picture& p) {
         ExpectNear(p.drawn[0].points[0], {50, 50}, 1e-6, "centre");
         EXPECT_NEAR(p.drawn[0].radius[0], 10, 1e-6);
         EXPECT_NEAR(p.drawn[0].radius[1], 5, 1e-6);
         EXPECT_NEAR(p.drawn[0].tilt, 30, 0.01);
       }},
      {"a filled circle: its fill, then its edge",
       {Call(168, {1}), Call(169, {0, 0, 255}), Call(150, {255, 0, 0}),
        Call(110, {}, {50, 40, 20})},
       {"filled circle", "circle"},
       [](const Picture& p) {
         EXPECT_EQ(p.drawn[0].colour, (std::array<int, 4>{0, 0, 255, 255}));
         EXPECT_EQ(p.drawn[1].colour, (std::array<int, 4>{255, 0, 0, 255}));
         ExpectNear(p.drawn[1].points[0], {50, 40}, 1e-6, "centre");
         EXPECT_NEAR(p.drawn[1].radius[0], 20, 1e-6);
       }},
      {"a polygon set with two holes: one fill through the figures, three edges",
       {Call(168, {1}), Call(106, {12, 1, 1, 1, 3, 1, 1, 1, 3, 1, 1, 1, 3},
                             {0,  0,  100, 0,  100, 100, 0,  100, 10, 10, 40, 10,
                              40, 40, 10,  40, 60,  60,  90, 60,  90, 90, 60, 90})},
       {"fill", "polyline", "polyline", "polyline"},
       [](const Picture& p) {
         // The fill's edges (closed back to its first point): each edge of
         // the three figures once, every other edge (a join) an even number
         // of times, so the even-odd rule leaves the holes open.
         std::vector<std::array<double, 2>> f = p.drawn[0].points;
         ASSERT_GE(f.size(), 15u);
         f.push_back(f.front());
         std::map<std::array<long, 4>, int> edges;
         for (std::size_t k = 0; k + 1 < f.size(); ++k) {
           std::array<long, 4> e{std::lround(f[k][0]), std::lround(f[k][1]),
                                 std::lround(f[k + 1][0]), std::lround(f[k + 1][1])};
           if (e[0] == e[2] && e[1] == e[3]) continue;
           if (std::make_pair(e[0], e[1]) > std::make_pair(e[2], e[3]))
             e = {e[2], e[3], e[0], e[1]};
           ++edges[e];
         }
         int outline = 0;
         for (std::size_t d = 1; d < 4; ++d) {
           const auto& o = p.drawn[d].points;
           ASSERT_EQ(o.size(), 5u);
           for (std::size_t k = 0; k + 1 < o.size(); ++k) {
             std::array<long, 4> e{std::lround(o[k][0]), std::lround(o[k][1]),
                                   std::lround(o[k + 1][0]), std::lround(o[k + 1][1])};
             if (std::make_pair(e[0], e[1]) > std::make_pair(e[2], e[3]))
               e = {e[2], e[3], e[0], e[1]};
             EXPECT_EQ(edges[e], 1) << e[0] << "," << e[1] << " " << e[2] << "," << e[3];
             edges[e] = 0;
             ++outline;
           }
         }
         EXPECT_EQ(outline, 12);
         for (const auto& [e, n] : edges)
           EXPECT_EQ(n % 2, 0) << "join " << e[0] << "," << e[1] << " " << e[2] << "," << e[3];
       }},
      {"separate lines",
       {Call(97, {2}, {0, 0, 10, 10, 20, 0, 30, 10})},
       {"line", "line"},
       [](const Picture& p) {
         ExpectNear(p.drawn[1].points[0], {20, 0}, 1e-6, "second start");
         ExpectNear(p.drawn[1].points[1], {30, 10}, 1e-6, "second end");
       }},
      {"a turned text in a named font",
       {Call(208, {}, {}, {"Times New Roman"}), Call(160, {0, 0, 128}), Call(161, {}, {5}),
        Call(162, {}, {-16, 0, 0, 16}), Call(162, {}, {-16, 0, 0, 16}),
        Call(100, {1}, {40, 30}, {"Up"})},
       {"text"},
       [](const Picture& p) {
         EXPECT_EQ(p.drawn[0].text, "Up");
         EXPECT_EQ(p.drawn[0].font, "Times New Roman");
         EXPECT_NEAR(p.drawn[0].height, 5, 1e-6);
         EXPECT_NEAR(p.drawn[0].tilt, 90, 0.01);
         EXPECT_EQ(p.drawn[0].colour, (std::array<int, 4>{0, 0, 128, 255}));
         ExpectNear(p.drawn[0].points[0], {40, 30}, 1e-6, "baseline");
       }},
      {"a picture: an RGB image between its corners, rows from the top",
       {Cells(3, 2, {10, 60, 40, 40, 10, 40}, Ramp(6))},
       {"image"},
       [](const Picture& p) {
         EXPECT_EQ(p.drawn[0].columns, 3);
         EXPECT_EQ(p.drawn[0].rows, 2);
         ExpectNear(p.drawn[0].points[0], {10, 40}, 1e-6, "lower left");
         ExpectNear(p.drawn[0].points[1], {40, 60}, 1e-6, "upper right");
         const std::vector<std::uint8_t> rgb = Ramp(6);
         EXPECT_EQ(p.drawn[0].pixels, std::string(rgb.begin(), rgb.end()));
       }},
      {"an image wider than the format's columns: two slices side by side",
       {Cells(65537, 1, {0, 10, 65.537, 0, 0, 0}, Ramp(65537))},
       {"image", "image"},
       [](const Picture& p) {
         EXPECT_EQ(p.drawn[0].columns, 65535);
         EXPECT_EQ(p.drawn[1].columns, 2);
         ExpectNear(p.drawn[0].points[0], {0, 0}, 1e-6, "first's lower left");
         ExpectNear(p.drawn[0].points[1], {65.535, 10}, 1e-6, "first's upper right");
         ExpectNear(p.drawn[1].points[0], {65.535, 0}, 1e-6, "second's lower left");
         ExpectNear(p.drawn[1].points[1], {65.537, 10}, 1e-6, "second's upper right");
         const std::vector<std::uint8_t> rgb = Ramp(65537);
         EXPECT_EQ(p.drawn[0].pixels + p.drawn[1].pixels, std::string(rgb.begin(), rgb.end()));
       }},
      {"a cell array shorter than its cells is left out",
       {Cells(4, 4, {0, 10, 10, 0, 0, 0}, Ramp(3))},
       {},
       [](const Picture&) {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path out = folder_ / "calls.dwf";
    ASSERT_TRUE(ExportCalls(entry, out, c.calls));
    text_ = ReadFile(out);
    const Picture pic = Interpret(Reader(text_).Parse());
    ASSERT_EQ(pic.error, "") << text_;
    std::vector<std::string> kinds;
    for (const Drawn& d : pic.drawn) kinds.push_back(d.kind);
    ASSERT_EQ(kinds, c.kinds) << text_;
    c.check(pic);
  }
  w32::FreeLibrary(module);
}

// Cell arrays whose counts come from hostile records: their size (columns
// by rows by 3 bytes) passes 64 bits, or a count is negative. Each export
// module that draws cell arrays leaves such an array out, without an
// overflow of its size check, and writes the rest of its file.
TEST_F(DwfExport, ACellArrayWhoseSizePasses64BitsIsLeftOutByEveryModule) {
  constexpr std::int64_t k2p62 = std::int64_t(1) << 62;
  const std::vector<CgiCall> hostile = {
      Cells(k2p62, 1, {0, 10, 10, 0, 0, 0}, Ramp(1)),
      Cells(1, k2p62, {0, 10, 10, 0, 0, 0}, Ramp(1)),
      Cells((std::int64_t(1) << 31) + 1, (std::int64_t(1) << 31) + 1, {0, 10, 10, 0, 0, 0},
            Ramp(1)),
      Cells(-1, 1, {0, 10, 10, 0, 0, 0}, Ramp(1)),
  };
  for (const char* file : {"EMDWF2.FLT", "EMCGM2.FLT", "EMPS_2.FLT", "EBGIF2.FLT"}) {
    SCOPED_TRACE(file);
    const fs::path path = fs::path(ORB_FILTER_DIR) / file;
    if (!fs::exists(path)) continue;  // a module its library is missing for
    w32::HMODULE module = w32::LoadLibraryA(path.c_str());
    ASSERT_NE(module, nullptr);
    const auto entry = w32::GetProc<DriverEntry>(module, "dd_entry");
    ASSERT_NE(entry, nullptr);
    const fs::path out = folder_ / "hostile.out";
    std::vector<CgiCall> calls = hostile;
    calls.push_back(Call(97, {2}, {0, 0, 10, 10, 20, 0, 30, 10}));
    ASSERT_TRUE(ExportCalls(entry, out, calls));
    ASSERT_TRUE(fs::exists(out));
    if (std::string(file) == "EMDWF2.FLT") {
      const Picture pic = Interpret(Reader(ReadFile(out)).Parse());
      ASSERT_EQ(pic.error, "");
      std::vector<std::string> kinds;
      for (const Drawn& d : pic.drawn) kinds.push_back(d.kind);
      EXPECT_EQ(kinds, (std::vector<std::string>{"line", "line"}));
    }
    w32::FreeLibrary(module);
  }
}

}  // namespace
}  // namespace dwf_export_test
