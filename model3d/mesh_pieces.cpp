/*
 * Ends a mesh build either as one element or, when the builder is full, as several pieces put in a
 * 3D group. FinishMeshPieces collects the pieces, may ask whether to keep them, and hands the kept
 * ones to GroupMeshPieces, which sees to their bounds before the group takes its own.
 */
#include "model3d/mesh_pieces.h"

#include <vector>

#include "core/alerts.h"
#include "document/element_kind.h"
#include "document/group_tool.h"
#include "model3d/comp3d_builder.h"
#include "platform/failures/failures.h"
#include "platform/resources/resource_strings.h"

namespace {
constexpr std::int16_t kSplitIntoPieces = 121;
}  // namespace

tb::Handle GroupMeshPieces(TToolHandler& handler, const tb::Handle* pieces, std::int32_t count,
                           const TTool* boundsBy) {
  tb::Handle group = handler.NewGroupElement(count);
  SetGroupType(group, kGroupOf3D);
  for (std::int32_t i = 0; i < count; ++i) {
    ElementHeader(pieces[i])->closedSolid = 0;
    TTool* tool = ToolOfElement(pieces[i]);
    if (tool != boundsBy) tool->ComputeElementBounds(pieces[i]);
    // Members are numbered from 1, the pieces from 0.
    SetGroupMember(group, i + 1, pieces[i]);
  }
  ElementHeader(group)->pointCount = std::int16_t(count);
  if (TTool* t = ToolOfElement(group)) t->ComputeElementBounds(group);
  return group;
}

tb::Handle FinishMeshPieces(TCreateComp3DElement& builder, TToolHandler& handler, bool ask,
                            bool merge) {
  if (!builder.Comp3DIsFull()) return builder.Comp3DFinish(merge, true);
  std::int32_t count = 0;
  tb::OwnedHandle block(builder.Comp3DFinishSplit(count, merge, true));
  std::vector<tb::Handle> pieces;
  for (std::int32_t i = 0; i < count; ++i)
    if (tb::Handle h = reinterpret_cast<tb::Handle*>(tb::Deref(block.get()))[i])
      pieces.push_back(h);
  // Settled before any alert: one piece needs no group, and none leaves nothing to ask about.
  if (pieces.size() == 1) return pieces.front();
  if (pieces.empty()) return tb::kNoHandle;
  bool keep = true;
  if (ask) {
    tb::Str255 message;
    tb::GetIndString(message, kMessageListId, kSplitIntoPieces);
    keep = AlertButtonsOneFour(message) == 1;
  } else {
    AlertErrorFromList(kSplitIntoPieces);
  }
  if (!keep) {
    // Each dropped piece goes through its own tool, as no group holds it yet.
    for (tb::Handle& h : pieces) ToolOfElement(h)->DisposeElement(&h);
    return tb::kNoHandle;
  }
  // The builder's finish computed the pieces' bounds.
  return GroupMeshPieces(handler, pieces.data(), std::int32_t(pieces.size()), builder.BoundsTool());
}
