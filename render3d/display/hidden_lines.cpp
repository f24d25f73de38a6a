#include "render3d/display/hidden_lines.h"

#include <utility>

#include "context/output_state.h"
#include "core/alerts.h"
#include "core/memory_blocks.h"
#include "core/progress.h"
#include "core/user_abort.h"
#include "document/element_kind.h"
#include "document/element_list.h"
#include "geometry/boolean_state.h"
#include "geometry/outline_pass.h"
#include "geometry/polyline_chainer.h"
#include "platform/failures/failures.h"
#include "platform/framework/view.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/ports.h"
#include "render3d/display/face_outlines.h"
#include "render3d/display/wireframe.h"
#include "render3d/show3d.h"
#include "tools/mesh_element.h"

namespace {

constexpr std::int32_t kScratchBytes = 1024000;
constexpr std::int32_t kPolylineKind = 2;

OutlinePassProc gOutlinePass = nullptr;
bool gStopped = false;
OutlineStopProc gPreviousStop = nullptr;

bool NoteStop() {
  const bool stop = gPreviousStop ? gPreviousStop() : UserAbortRequested();
  gStopped = gStopped || stop;
  return stop;
}

struct CountFaces {
  std::int32_t faces = 0;
};

void CountMember(tb::Handle* member, void* data) {
  if (!member || !*member) return;
  TTool* tool = ToolOfElement(*member);
  if (!tool || !tool->Is3D(*member)) return;
  MeshLists mesh;
  if (GetMeshLists(*member, mesh)) static_cast<CountFaces*>(data)->faces += mesh.faceCount;
}

struct BuildContext {
  TShow3D& display;
  const ClipRect& rect;
  TTool& polylineTool;
  std::int16_t viewMode;
  bool keepAllFaces;
};

void BuildMember(tb::Handle* member, void* data) {
  if (!member || !*member) return;
  TTool* tool = ToolOfElement(*member);
  if (!tool || !tool->Is3D(*member)) return;
  auto& b = *static_cast<BuildContext*>(data);
  TShow3D& d = b.display;
  BuildFaceOutlines(*member, d, b.rect, d.lens, gShow3DInverseScale, d.segmentListCount,
                    d.segmentLists, b.polylineTool, d.nearDepth, d.farDepth, d.clipDepth,
                    d.projectionKind, b.viewMode, b.keepAllFaces);
}

void RedrawView(TShow3D& d) {
  if (d.view) d.view->ForceRedraw();
}

void DropSegmentLists(TShow3D& d) {
  for (std::int32_t i = 0; i < d.segmentListCount; ++i) {
    tb::Handle e = ElementHandleAt(d.segmentLists, i);
    DisposeFaceOutline(&e);
  }
  d.segmentLists = FreeBlock(d.segmentLists);
  d.segmentListCount = 0;
}

}  // namespace

OutlinePassProc SetOutlinePassProc(OutlinePassProc proc) {
  return std::exchange(gOutlinePass, proc);
}

std::int32_t PrepareSegmentLists(TShow3D& d) {
  d.FreeSegmentLists();
  d.renderedPicture = FreeBlock(d.renderedPicture);
  CountFaces count;
  std::int32_t elements = 0;
  if (d.objectList) {
    TVisiLayerG visible(d.objectList);
    const TLayerG::IterationState saved = d.objectList->SaveIteration();
    d.objectList->ObjectListBeginIteration();
    tb::Handle element;
    while (d.objectList->ObjectListNextVisible(&element)) {
      ++elements;
      if (TTool* tool = ToolOfElement(element))
        tool->ForEachMemberEx(&element, CountMember, &count);
    }
    d.objectList->RestoreIteration(saved);
  }
  if (count.faces > 0) {
    d.segmentLists = tb::NewHandleClear(tb::Size(4 * (std::int64_t(count.faces) + elements)));
    if (!d.segmentLists) tb::Failure(tb::kMemFullErr);
  }
  d.segmentListCount = 0;
  d.segmentListsIncomplete = false;
  return count.faces;
}

void BuildSegmentLists(TShow3D& d, std::int16_t progressItem, const ClipRect& rect,
                       std::int16_t viewMode, bool keepAllFaces) {
  tb::Handle scratch;
  try {
    const std::int32_t faces = PrepareSegmentLists(d);
    TTool* polyline = d.toolHandler ? d.toolHandler->ToolOfKind(kPolylineKind) : nullptr;
    if (!polyline) tb::Failure(tb::kNilHandleErr);
    // Reserved so that the kernel's working memory is there during the pass.
    scratch = tb::NewHandle(tb::Size(kScratchBytes + 4 * std::int64_t(faces)));
    if (!scratch) tb::Failure(tb::kMemFullErr);
    ProgressBegin(faces, progressItem, 0);
    if (d.objectList && d.segmentLists) {
      BuildContext context{d, rect, *polyline, viewMode, keepAllFaces};
      TVisiLayerG visible(d.objectList);
      const TLayerG::IterationState saved = d.objectList->SaveIteration();
      d.objectList->ObjectListBeginIteration();
      tb::Handle element;
      try {
        while (!UserAbortRequested() && d.objectList->ObjectListNextVisible(&element))
          if (TTool* tool = ToolOfElement(element))
            tool->ForEachMemberEx(&element, BuildMember, &context);
      } catch (...) {
        d.objectList->RestoreIteration(saved);
        throw;
      }
      d.objectList->RestoreIteration(saved);
    }
    scratch = FreeBlock(scratch);
  } catch (const tb::FailureError&) {
    scratch = FreeBlock(scratch);
    DropSegmentLists(d);
    AlertErrorFromList(kBuildFailedMessage);
    d.renderMode = 1;
    RedrawView(d);
  }
  if (progressItem == kWireframeCopyProgress) ProgressEnd(false);
}

OutlineRun RunOutlinePass(TShow3D& d, const ClipRect&) {
  OutlineRun run;
  if (!d.segmentLists) return run;
  BooleanResetState(ToolHandlerRef{d.toolHandler});
  gStopped = false;
  gPreviousStop = SetOutlineStopProc(NoteStop);
  try {
    run.code = gOutlinePass ? gOutlinePass(d.segmentLists, d.segmentListCount)
                            : OutlinePass(d.segmentLists, d.segmentListCount);
  } catch (const tb::FailureError& f) {
    run.code = f.code() != 0 ? f.code() : tb::kMemFullErr;
  }
  SetOutlineStopProc(gPreviousStop);
  gPreviousStop = nullptr;
  run.cancelled = gStopped;
  return run;
}

void ComputeHiddenLines(TShow3D& d) {
  if (d.segmentLists && !d.segmentListsIncomplete) {
    RedrawView(d);
    return;
  }
  const tb::RGBColor background = Show3DBackground();
  tb::RGBForeColor(&background);
  tb::PaintRect(&d.windowRect);
  tb::ForeColor(tb::blackColor);
  const ClipRect rect{double(d.windowRect.top), double(d.windowRect.left),
                      double(d.windowRect.bottom), double(d.windowRect.right)};
  d.projectionKind = d.clipDepth ? 2 : d.perspective ? 1 : 0;
  BuildSegmentLists(d, kHiddenLinesProgress, rect, 1, false);
  if (d.segmentLists) {
    const OutlineRun run = RunOutlinePass(d, rect);
    if (run.code != 0) {
      // Whatever the pass left is not the hidden-line picture: back to the
      // wireframe (the pass has shown its alert).
      InvalidateRendering(d);
    } else if (run.cancelled) {
      d.segmentListsIncomplete = true;
    }
  }
  ProgressEnd(false);
}
