/*
 * Builds the plain elements that replace a dimension and wraps them in a group. Add makes a piece
 * and records it, the text and tolerance methods go through Add, and AddHeadsOf records the heads
 * another tool derives. Finish comes last, and until it completes the destructor still owns the
 * recorded pieces.
 */
#include "dimensions/dimension_pieces.h"

#include "dimensions/dimm_tool.h"
#include "document/element_edits.h"
#include "document/element_kind.h"
#include "document/group_tool.h"
#include "platform/failures/failures.h"
#include "tools/tool_protocol.h"
#include "tools2d/one_line_text.h"

DimensionPieces::DimensionPieces(tb::Handle source, TToolHandler& toolHandler)
    : source_(source), toolHandler_(toolHandler) {}

DimensionPieces::~DimensionPieces() {
  // Reached with finished_ unset when Finish did not complete; each piece is then disposed of by
  // the tool of its own kind.
  if (finished_) return;
  for (tb::Handle& h : pieces_) {
    if (TTool* t = ToolOfElement(h)) t->DisposeElement(&h);
  }
}

tb::Handle DimensionPieces::Add(TTool& tool, std::initializer_list<RealPair> points) {
  std::vector<ToolPoint> given;
  given.reserve(points.size());
  for (const RealPair& p : points) given.push_back({p.first, p.second});
  tb::Handle h = PerformToolWithPoints(tool, std::int16_t(given.size()), given.data());
  if (!h) tb::Failure(tb::kMemFullErr);
  // Recorded before its attributes are copied, so a failure in a later step still frees it.
  pieces_.push_back(h);
  CopyElementAttributes(source_, h);
  return h;
}

tb::Handle DimensionPieces::AddText(TOneLineTextTool& tool, RealPair at, RealPair direction,
                                    const DimensionTextLook& look, const std::string& text) {
  tb::Handle h = Add(tool, {at, {at.first + direction.first, at.second + direction.second}});
  TextElement& t = *TextRecord(h);
  t.font = look.font;
  t.face = look.face;
  t.justification = 0;
  SetTextElementScaledSize(tool, h, look.height);
  SetOneLineTextString(tool, h, tb::Str255(text));
  // The bounds depend on the font, size and string set above, so they are computed last.
  tool.ComputeElementBounds(h);
  return h;
}

void DimensionPieces::AddHeadsOf(TTool& tool, tb::Handle path) {
  // A path with a head at one end leaves the other handle empty, and the loop skips it.
  tb::Handle heads[2] = {tb::kNoHandle, tb::kNoHandle};
  tool.GetDerivedElements(path, &heads[0], &heads[1]);
  for (tb::Handle h : heads) {
    if (!h) continue;
    pieces_.push_back(h);
    // The shapes lie on the dimension's layer; their pen and fill are their
    // own.
    ElementHeader(h)->layer = ElementHeader(source_)->layer;
  }
  // Cleared only after the heads were derived from the path; left set, the path would still carry
  // heads besides the separate pieces.
  ElementHeader(path)->pen.startHead = 0;
  ElementHeader(path)->pen.endHead = 0;
  tool.ComputeElementBounds(path);
}

void DimensionPieces::AddTolerances(TOneLineTextTool& tool, RealPair plusAt, RealPair minusAt,
                                    RealPair direction, const DimensionTextLook& look, double plus,
                                    double minus, std::int16_t precision) {
  DimensionTextLook half = look;
  half.height = 0.5 * look.height;
  AddText(tool, plusAt, direction, half, " +" + FormatToleranceValue(plus, precision));
  AddText(tool, minusAt, direction, half, " -" + FormatToleranceValue(minus, precision));
}

tb::Handle DimensionPieces::Finish() {
  tb::Handle group = toolHandler_.NewGroupElement(std::int32_t(pieces_.size()));
  SetGroupType(group, kGroupOf2D);
  // Group members count from 1, pieces_ from 0.
  for (std::size_t k = 0; k < pieces_.size(); ++k)
    SetGroupMember(group, std::int32_t(k) + 1, pieces_[k]);
  ElementHeader(group)->pointCount = static_cast<std::int16_t>(pieces_.size());
  // From here the group owns the pieces, and the destructor leaves them alone.
  finished_ = true;
  if (TTool* groupTool = ToolOfElement(group)) {
    groupTool->ComputeElementBounds(group);
    groupTool->ReleaseElementData(group);
    groupTool->SetSelected(group, 1);
  }
  return group;
}
