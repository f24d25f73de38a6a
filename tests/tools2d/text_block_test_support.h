// Text blocks made for the tests without the editor: a block from two
// points with a styled text record of its own, its runs given as (first
// character, font, size, face, colour).
#pragma once

#include <string_view>
#include <vector>

#include "platform/fonts/font_numbers.h"
#include "platform/textedit/textedit.h"
#include "tests/tools2d/tools2d_test_support.h"
#include "tools/tool_flags.h"
#include "tools2d/text_block_tool.h"

namespace tools2d_test {

struct RunSpec {
  std::int16_t start;
  std::int16_t font;
  std::int16_t size;
  std::uint8_t face;
  tb::RGBColor colour;
};

class TextBlockTest : public Tools2DTest {
 protected:
  TTextTool& Text() { return *dynamic_cast<TTextTool*>(handler_->ToolOfKind(27)); }

  // A block built by code from the two points (no editor).
  tb::Handle& Build(ToolPoint first, ToolPoint second) {
    const tb::Handle loaned = tb::NewHandleClear(std::int32_t(sizeof(ToolPoint) * 3));
    tb::DerefAs<ToolPoint>(loaned)[0] = first;
    tb::DerefAs<ToolPoint>(loaned)[1] = second;
    tb::Handle h;
    gNonInteractiveBuild = 1;
    {
      ToolPointsLoan loan(Text(), 2, loaned);
      h = Text().BuildResult();
    }
    gNonInteractiveBuild = 0;
    tb::DisposeHandle(loaned);
    return Own(h);
  }

  // A block whose text record holds the text in the runs, laid out.
  tb::Handle& MakeBlock(ToolPoint first, ToolPoint second, std::string_view text,
                        const std::vector<RunSpec>& runs) {
    tb::Handle& h = Build(first, second);
    const tb::TEHandle te = AttachNewTextRecord(Text(), h);
    tb::TESetText(text.data(), std::int32_t(text.size()), te);
    for (std::size_t i = 0; i < runs.size(); ++i) {
      const std::int16_t end = i + 1 < runs.size() ? runs[i + 1].start : std::int16_t(text.size());
      tb::TESetSelect(runs[i].start, end, te);
      tb::TextStyle style;
      style.tsFont = runs[i].font;
      style.tsSize = runs[i].size;
      style.tsFace = runs[i].face;
      style.tsColor = runs[i].colour;
      tb::TESetStyle(tb::doAll | tb::doReplaceFace, &style, false, te);
    }
    tb::TESetSelect(0, 0, te);
    Text().ComputeElementBounds(h);
    return h;
  }

  // Frame corner i (0..3) of the block.
  static ToolPoint Corner(tb::Handle h, int i) {
    const Point2DRecord c = TextBlockRecord(h)->frame[i];
    return {c.first, c.second};
  }
  static std::string TextOf(tb::Handle h) {
    const tb::TERec* te = tb::TERecOf(TextBlockTextRecord(h));
    if (!te) return {};
    const auto* bytes = tb::Deref(te->hText);
    return std::string(reinterpret_cast<const char*>(bytes), std::size_t(te->teLength));
  }
  // The runs of the record: (first character, font, size, face, colour).
  static std::vector<RunSpec> RunsOf(tb::Handle h) {
    std::vector<RunSpec> out;
    const tb::TERec* te = tb::TERecOf(TextBlockTextRecord(h));
    if (!te) return out;
    const auto* sr = tb::DerefAs<tb::TEStyleRec>(te->hStyle);
    const auto* table = tb::DerefAs<tb::STElement>(sr->styleTab);
    for (std::int16_t i = 0; i < sr->nRuns; ++i) {
      const tb::STElement& st = table[sr->runs[i].styleIndex];
      out.push_back({sr->runs[i].startChar, st.stFont, st.stSize, st.stFace, st.stColor});
    }
    return out;
  }

  static constexpr tb::RGBColor kRed{0xFFFF, 0, 0};
  static constexpr tb::RGBColor kBlue{0, 0, 0xFFFF};
  static constexpr tb::RGBColor kBlack{0, 0, 0};
};

inline bool operator==(const RunSpec& a, const RunSpec& b) {
  return a.start == b.start && a.font == b.font && a.size == b.size && a.face == b.face &&
         a.colour == b.colour;
}
inline std::ostream& operator<<(std::ostream& o, const RunSpec& r) {
  return o << "{" << r.start << " font " << r.font << " size " << r.size << " face " << int(r.face)
           << " colour " << r.colour.red << "," << r.colour.green << "," << r.colour.blue << "}";
}

}  // namespace tools2d_test
