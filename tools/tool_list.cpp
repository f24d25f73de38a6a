// The document's tool list: one tool of each kind, added in the order whose
// positions are the element kinds that drawing files store. Tools may only
// be appended at the end.
#include "tools/tool_list.h"

#include "document/main_document.h"
#include "tools/snap_tool.h"
#include "tools/edition_tools.h"
#include "tools/tool_kinds.h"
#include "tools/xref_tools.h"

namespace {

// These small makers give every class the same signature, so a constant row can hold the address
// of one. Nothing is created until AddRow calls the pointer, and each call returns a new object.
TTool* TClippingPlanesToolMake() { return new TClippingPlanesTool(); }
// Five rows share this maker (kinds 40 to 43 and 82). Each gets its own object, so the tools
// differ in kind and command although the class is the same.
TTool* TDummyToolMake() { return new TDummyTool(); }
TTool* THLimitPlaneToolMake() { return new THLimitPlaneTool(); }
TTool* THandPanMake() { return new THandPan(); }
TTool* TLightSourceToolMake() { return new TLightSourceTool(); }
TTool* TNewRectZoomMake() { return new TNewRectZoom(); }
TTool* TPasteSpecialToolMake() { return new TPasteSpecialTool(); }
TTool* TProcesCopyMake() { return new TProcesCopy(); }
TTool* TProcesCopyFlipMake() { return new TProcesCopyFlip(); }
TTool* TProcesCopyNMake() { return new TProcesCopyN(); }
TTool* TProcesCopyTransfMake() { return new TProcesCopyTransf(); }
TTool* TProcesCopyTransfNMake() { return new TProcesCopyTransfN(); }
TTool* TProcesFlipMake() { return new TProcesFlip(); }
TTool* TProcesMoveMake() { return new TProcesMove(); }
TTool* TProcesRotateMake() { return new TProcesRotate(); }
TTool* TProportionToolMake() { return new TProportionTool(); }
TTool* TPublisherToolMake() { return new TPublisherTool(); }
TTool* TReplicateMake() { return new TReplicate(); }
TTool* TScrCenterToolMake() { return new TScrCenterTool(); }
TTool* TSelectToolMake() { return new TSelectTool(); }
TTool* TSet3DSectionLineMake() { return new TSet3DSectionLine(); }
TTool* TSet3DViewPHMake() { return new TSet3DViewPH(); }
TTool* TSet3DViewPHVMake() { return new TSet3DViewPHV(); }
TTool* TSet3DViewPVMake() { return new TSet3DViewPV(); }
TTool* TSetUniversAzimuthMake() { return new TSetUniversAzimuth(); }
TTool* TSetUniversHeightMake() { return new TSetUniversHeight(); }
TTool* TSnapToolMake() { return new TSnapTool(); }
TTool* TSpinCenterToolMake() { return new TSpinCenterTool(); }
TTool* TSubcriberToolMake() { return new TSubcriberTool(); }
// The plain base tool fills kinds 6, 7 and 79, which keeps the numbers after them in place.
// MakeByName falls back on the same class.
TTool* TToolMake() { return new TTool(); }
TTool* TTool3DMake() { return new TTool3D(); }
TTool* TVLimitPlaneToolMake() { return new TVLimitPlaneTool(); }
TTool* TWalkThroughMake() { return new TWalkThrough(); }
TTool* TXRefPublishToolMake() { return new TXRefPublishTool(); }
TTool* TXRefSubscriToolMake() { return new TXRefSubscriTool(); }

// The kinds of the drawing, editing, dimensioning and 3D modelling tools
// (tools2d/, editing/, dimensions/, model3d/) are made by class name: their
// units register the classes at start-up. Without them the base tool holds
// their place.
template <const char* kClassName>
TTool* MakeByName() {
  // The class is looked up first, so a name that is not registered goes straight to the base tool
  // and is not passed to NewObjectByClassName.
  if (fw::FindClassDesc(kClassName)) {
    fw::TObject* made = fw::NewObjectByClassName(kClassName, "TTool");
    // The cast checks the real type of the new object. It also gives null when nothing was made,
    // so both cases go on to the fallback.
    if (TTool* tool = dynamic_cast<TTool*>(made)) return tool;
    // An object that is not a TTool has no other holder here, so it is freed before the base tool
    // takes its place.
    if (made) made->Free();
  }
  // Returning a tool in every case keeps the numbering intact. If TSipleLine is not registered,
  // kind 4 becomes a base tool with command 1850 and TArrowTool is still kind 5; skipping the row
  // would shift each later kind down by one, and stored elements would find the wrong tool.
  return new TTool();
}
// The names are named arrays because a string literal cannot be a template argument. Each has to
// match the name its class is registered under: a mismatch still compiles, and the only sign of it
// is a base tool in that kind's place.
constexpr char kGroupKind[] = "TGroupTool";
constexpr char kMemKind[] = "TMemTool";
constexpr char kParMemKind[] = "TParallMemTool";
constexpr char kSweepKind[] = "TSweepMemTool";
constexpr char kLinkKind[] = "TLinkMemTool";
constexpr char kPolyLineName[] = "TMyPolyLine";
constexpr char kTextBlockName[] = "TTextTool";
// The spelling is part of the lookup key. Changing it here without changing the registration would
// turn kind 4 into a base tool.
constexpr char kLineName[] = "TSipleLine";
constexpr char kRectangle1Name[] = "TRectangle1Tool";
constexpr char kRectangle2Name[] = "TRectangle2Tool";
constexpr char kFreeOvalName[] = "TFreeOvalTool";
constexpr char kFreeOvalArcName[] = "TFreeOvalArcTool";
constexpr char kThreePointArcName[] = "T3PtsArcTool";
constexpr char kCentreArcName[] = "TPCArcTool";
constexpr char kCircle1ToolName[] = "TCircle1Tool";
constexpr char kCircle2ToolName[] = "TCircle2Tool";
constexpr char kCircle3ToolName[] = "TCircle3Tool";
constexpr char kCircle4ToolName[] = "TCircle4Tool";
constexpr char kSetOriginToolName[] = "TSetOriginTool";
constexpr char kSetPPageToolName[] = "TSetPPageTool";
constexpr char kRRectangle1Name[] = "TRRectangle1Tool";
constexpr char kRRectangle2Name[] = "TRRectangle2Tool";
constexpr char kRegPoly1Name[] = "TRegPolyTool_1";
constexpr char kRegPoly2Name[] = "TRegPolyTool_2";
constexpr char kOneLineTextName[] = "TOneLineTextTool";
constexpr char kSplineToolName[] = "TQuadraticB_splines";
constexpr char kDistParalelaName[] = "TDistParalela";
constexpr char kParallelPolyName[] = "TParallelPolyTool";
constexpr char kSelectPointByAreaName[] = "TSelectPointByArea";
constexpr char kSetTextureDirectionName[] = "TSetTextureDirection";
constexpr char kPolyMorphName[] = "TPolyMorfa";
constexpr char kHashToolName[] = "THashTool";
constexpr char kProcesTrimName[] = "TProcesTrim";
constexpr char kProcesChamferTrimName[] = "TProcesChamferTrim";
constexpr char kProcesExtendName[] = "TProcesExtend";
constexpr char kProcesRoundedTrimName[] = "TProcesRoundedTrim";
constexpr char kTangentRestName[] = "TTangentRestTool";
constexpr char kPerpendicularRestName[] = "TPerpendicularRestTool";
constexpr char kCirclTangName[] = "TCirclTang_to_2CirclRestTool";
constexpr char kBreakToolName[] = "TBreakTool";
constexpr char kFreeRectName[] = "TFreeRectTool";
constexpr char kArrowName[] = "TArrowTool";
constexpr char kMultiDimName[] = "TMultiDimTool";
constexpr char kArrowDimName[] = "TArrowDimTool";
constexpr char kAngDimName[] = "TAngDimTool";
constexpr char k2ArrowsDimName[] = "T2ArrowsDimTool";
constexpr char kBaseLineDimName[] = "TBaseLineDimTool";
constexpr char kArrowTextName[] = "TArrow_and_TextTool";
constexpr char kLibTool2DName[] = "TIndexedLibTool2D";
constexpr char kLibTool3DName[] = "TIndexedLibTool3D";
constexpr char kPictureToolName[] = "TPictureTool";

// What the list sets on a new tool besides its command and cursor: the
// document link and the 3D display link, made before or after the tool is
// added (adding runs the tool's InitDefaults).
enum LinkSetting : std::uint8_t {
  // AddRow makes no LinkTool call for this value.
  kNone,
  kDocAfter,       // document link after adding
  // A link made before adding is already in place when InitDefaults runs, while one made after
  // adding cannot be overwritten by it. Moving a row from one group to the other changes what
  // InitDefaults sees.
  kDisplayBefore,  // 3D display link before adding
  kBothAfter,      // document and 3D display links after adding
  kBothBefore,     // document and 3D display links before adding
};

// A row does not state its kind: the kind follows from how many tools were added before it. The
// numbers beside the rows are only comments, so inserting, removing or swapping rows renumbers
// tools without any compile error.
struct ToolRow {
  TTool* (*make)();
  // Negative numbers are in use as well, and 18701 is the largest. A constant above 32767 would be
  // rejected by the compiler, since braces do not allow narrowing.
  std::int16_t command;
  // Because 0 means no change, a row cannot ask for cursor 0.
  std::int16_t cursor;  // set after adding; 0 keeps the tool's own
  LinkSetting links;
};

// Sets the links on the classes that have them, found by run-time type. The first matching branch
// wins and also takes classes derived from the one it names; a tool that matches no branch is left
// unchanged, with no error.
void LinkTool(TTool& tool, TToolHandler& handler, bool document, bool display) {
  TMainDocument* doc = handler.document;
  // The pointer is copied as it is at this moment. The document and its 3D display have to be set
  // before the list is built, or the tool is given null, and nothing here updates it later.
  TShow3D* show3D = doc ? doc->show3D : nullptr;
  if (auto* t = dynamic_cast<TSpinCenterTool*>(&tool)) {
    if (document) t->document = doc;
  } else if (auto* t = dynamic_cast<THLimitPlaneTool*>(&tool)) {
    if (document) t->document = doc;
  } else if (auto* t = dynamic_cast<TSet3DViewPH*>(&tool)) {
    // This branch takes both links, each under its own flag. The row of kind 78 has kBothAfter, so
    // both are set, once the tool has been added.
    if (document) t->document = doc;
    if (display) t->display = show3D;
  } else if (auto* t = dynamic_cast<TWalkThrough*>(&tool)) {
    // Only the display is set here; the document flag has no effect on this class.
    if (display) t->display = show3D;
  }
}

// Makes the tool of one row and adds it at the handler's next kind. The order is fixed: early
// links, adding, cursor, late links.
void AddRow(TToolHandler& handler, const ToolRow& row) {
  TTool* tool = row.make();
  // Failure must not return here, because the code below uses the tool without another check.
  if (!tool) tb::Failure(tb::kMemFullErr);
  // The setting is split into what to link and when. For example, kBothBefore makes all three
  // flags true, kDisplayBefore sets displayLink and before, and kDocAfter sets docLink alone.
  const bool docLink =
      row.links == kDocAfter || row.links == kBothAfter || row.links == kBothBefore;
  const bool displayLink =
      row.links == kDisplayBefore || row.links == kBothAfter || row.links == kBothBefore;
  const bool before = row.links == kDisplayBefore || row.links == kBothBefore;
  if (before) LinkTool(*tool, handler, docLink, displayLink);
  handler.AddTool(tool, row.command);
  // Written after adding, so the row's number replaces whatever InitDefaults left. InitDefaults
  // may have loaded the cursor of the earlier number; ActivateTool loads it again from cursorId,
  // and the row's cursor then takes effect.
  if (row.cursor != 0) tool->cursorId = row.cursor;
  // The flag before is also false for kNone, hence the second test, which spares rows without
  // links the type checks.
  if (!before && row.links != kNone) LinkTool(*tool, handler, docLink, displayLink);
}

// The rectangle and circle family, in its fixed order (kinds 9-16).
constexpr ToolRow kRectangleCircleRows[] = {
    {MakeByName<kRectangle1Name>, 1860, 0, kNone},  {MakeByName<kRectangle2Name>, 1861, 0, kNone},
    {MakeByName<kRRectangle1Name>, 1862, 0, kNone}, {MakeByName<kRRectangle2Name>, 1863, 0, kNone},
    {MakeByName<kCircle1ToolName>, 1880, 0, kNone}, {MakeByName<kCircle2ToolName>, 1881, 0, kNone},
    {MakeByName<kCircle3ToolName>, 1882, 0, kNone}, {MakeByName<kCircle4ToolName>, 1883, 0, kNone},
};

// The arc family (kinds 18 and 19).
constexpr ToolRow kArcRows[] = {
    {MakeByName<kThreePointArcName>, 1870, 0, kNone},
    {MakeByName<kCentreArcName>, 1871, 0, kNone},
};

// The move, copy, rotate, scale and mirror family (kinds 60-69).
constexpr ToolRow kTransformRows[] = {
    {TProcesMoveMake, 2300, 134, kNone},        {TProcesCopyMake, 2301, 110, kNone},
    {TProcesCopyNMake, 2302, 110, kNone},       {TProcesRotateMake, 2700, 142, kNone},
    {TProportionToolMake, 2720, 144, kNone},    {TProcesCopyTransfMake, 2701, 143, kNone},
    {TProcesCopyTransfNMake, 2702, 143, kNone}, {TProcesFlipMake, 2710, 114, kNone},
    {TProcesCopyFlipMake, 2711, 137, kNone},    {TReplicateMake, 2303, 110, kNone},
};

// The rows the list makes itself; a family routine runs after kinds 8, 17
// and 59, so that its tools take the kinds in between.
constexpr ToolRow kToolRows[] = {
    {MakeByName<kGroupKind>, 0, 0, kNone},               // 0
    {TSelectToolMake, 2000, 113, kNone},                 // 1
    {MakeByName<kPolyLineName>, 1840, 0, kNone},         // 2
    {TTool3DMake, -128, 0, kNone},                       // 3
    {MakeByName<kLineName>, 1850, 0, kNone},             // 4
    {MakeByName<kArrowName>, 1851, 0, kNone},            // 5
    {TToolMake, -1, 0, kNone},                           // 6
    {TToolMake, -1, 0, kNone},                           // 7
    {TScrCenterToolMake, 2600, 0, kNone},                // 8
    {MakeByName<kRegPoly1Name>, 1890, 0, kNone},         // 17
    {MakeByName<kMultiDimName>, 1520, 0, kNone},         // 20
    {MakeByName<kArrowDimName>, 1522, 0, kNone},         // 21
    {MakeByName<kAngDimName>, 1524, 0, kNone},           // 22
    {MakeByName<k2ArrowsDimName>, 1523, 0, kNone},       // 23
    {MakeByName<kLibTool2DName>, 1900, 0, kNone},        // 24
    {MakeByName<kLibTool3DName>, 1901, 0, kNone},        // 25
    {TSpinCenterToolMake, 720, 108, kDocAfter},          // 26
    {MakeByName<kTextBlockName>, 1270, 0, kNone},        // 27
    {MakeByName<kHashToolName>, 1160, 0, kNone},         // 28
    {MakeByName<kParallelPolyName>, 1841, 0, kNone},     // 29
    {MakeByName<kSplineToolName>, 1842, 0, kNone},       // 30
    {TSnapToolMake, -10, 0, kNone},                      // 31
    {MakeByName<kSetOriginToolName>, 3500, 0, kNone},    // 32
    {MakeByName<kDistParalelaName>, 930, 0, kNone},      // 33
    {MakeByName<kPictureToolName>, 940, 0, kNone},       // 34
    {MakeByName<kOneLineTextName>, 1271, 0, kNone},      // 35
    {MakeByName<kPolyMorphName>, 1190, 0, kNone},        // 36
    {TClippingPlanesToolMake, 150, 0, kNone},            // 37
    {TNewRectZoomMake, 2601, 148, kNone},                // 38
    {TWalkThroughMake, 1843, 145, kDisplayBefore},       // 39
    {TDummyToolMake, 1570, 0, kNone},                    // 40
    {TDummyToolMake, 1571, 0, kNone},                    // 41
    {TDummyToolMake, 2570, 0, kNone},                    // 42
    {TDummyToolMake, 2571, 0, kNone},                    // 43
    {TLightSourceToolMake, 2572, 0, kNone},              // 44
    {TLightSourceToolMake, 2573, 0, kNone},              // 45
    {TPublisherToolMake, 550, 0, kNone},                 // 46
    {TSubcriberToolMake, -551, 0, kNone},                // 47
    {MakeByName<kMemKind>, -560, 0, kNone},              // 48
    {MakeByName<kParMemKind>, -561, 0, kNone},           // 49
    {MakeByName<kRegPoly2Name>, 1891, 0, kNone},         // 50
    {MakeByName<kFreeRectName>, 1864, 0, kNone},         // 51
    {MakeByName<kSweepKind>, -562, 0, kNone},            // 52
    {MakeByName<kLinkKind>, -563, 0, kNone},             // 53
    {MakeByName<kBaseLineDimName>, 1521, 0, kNone},      // 54
    {MakeByName<kArrowTextName>, 1525, 0, kNone},        // 55
    {MakeByName<kFreeOvalName>, 1884, 0, kNone},         // 56
    {MakeByName<kFreeOvalArcName>, 1872, 0, kNone},      // 57
    {TXRefPublishToolMake, 18700, 0, kNone},             // 58
    {TXRefSubscriToolMake, 18701, 0, kNone},             // 59
    {MakeByName<kProcesTrimName>, 2130, 138, kNone},     // 70
    {MakeByName<kProcesChamferTrimName>, 2131, 139, kNone},  // 71
    {MakeByName<kProcesExtendName>, 2132, 140, kNone},   // 72
    {MakeByName<kProcesRoundedTrimName>, 2133, 139, kNone},  // 73
    {THLimitPlaneToolMake, 10000, 0, kDocAfter},         // 74
    {TVLimitPlaneToolMake, 10001, 0, kDocAfter},         // 75
    {MakeByName<kSetPPageToolName>, 10002, 0, kNone},    // 76
    {MakeByName<kSelectPointByAreaName>, 2001, 112, kNone},  // 77
    {TSet3DViewPHMake, 140, 135, kBothAfter},            // 78
    {TToolMake, 0, 0, kNone},                            // 79
    {TSet3DViewPVMake, 141, 136, kBothAfter},            // 80
    {TSet3DViewPHVMake, 142, 135, kBothAfter},           // 81
    {TDummyToolMake, 0, 0, kNone},                       // 82
    {MakeByName<kTangentRestName>, -753, 0, kNone},      // 83
    {TPasteSpecialToolMake, 207, 0, kNone},              // 84
    {MakeByName<kSetTextureDirectionName>, -8770, 0, kNone},  // 85
    {MakeByName<kPerpendicularRestName>, -790, 0, kNone},  // 86
    {MakeByName<kCirclTangName>, -791, 0, kNone},        // 87
    {TSetUniversHeightMake, 350, 150, kBothBefore},      // 88
    {TSetUniversAzimuthMake, 351, 149, kBothBefore},     // 89
    {TSet3DSectionLineMake, 8750, 0, kBothBefore},       // 90
    {THandPanMake, 2602, 9, kNone},                      // 91
    {MakeByName<kBreakToolName>, 2134, 138, kNone},      // 92
};

}  // namespace

// Adds eight tools from the handler's current count on. They become kinds 9 to 16 only if exactly
// nine tools are there already.
void RegisterRectangleCircleTools(TToolHandler& handler) {
  for (const ToolRow& row : kRectangleCircleRows) AddRow(handler, row);
}

// Needs 18 tools in the handler to give its two rows kinds 18 and 19.
void RegisterArcTools(TToolHandler& handler) {
  for (const ToolRow& row : kArcRows) AddRow(handler, row);
}

// Needs 60 tools in the handler; its ten rows then bring the count to 70, and the list's next row
// becomes kind 70.
void AddTransformToolsToList(TToolHandler& handler) {
  for (const ToolRow& row : kTransformRows) AddRow(handler, row);
}

// The handler has to be empty at the start, since the tests below compare absolute kinds. The
// list's own 73 rows and the 20 family rows give the 93 tools.
void BuildToolList(TToolHandler& handler) {
  for (const ToolRow& row : kToolRows) {
    AddRow(handler, row);
    // Taken before any family runs, so the tests below all see the kind of this row and not the
    // last kind of a family. After kind 8 the rectangle and circle family raises the count to 17,
    // so the next row is kind 17 and calls for the arcs; the row after that is kind 20.
    const std::int16_t added = static_cast<std::int16_t>(handler.toolCount - 1);
    if (added == 8) RegisterRectangleCircleTools(handler);
    if (added == 17) RegisterArcTools(handler);
    if (added == 59) AddTransformToolsToList(handler);
  }
  // Both shortcuts are looked up by kind once the list is complete, so they depend on the row
  // order too: moving the rows of these kinds would point them at other tools.
  handler.meshTool = handler.ToolOfKind(TToolHandler::kMeshKind);
  handler.snapTool = handler.ToolOfKind(TToolHandler::kSnapKind);
}
