// The document's tool list: one tool of each kind, added in the order whose
// positions are the element kinds that drawing files store. Tools may only
// be appended at the end.
#include "tools/tool_list.h"

#include "tools/tool_kinds.h"

namespace {

TTool* T2ArrowsDimToolMake() { return new T2ArrowsDimTool(); }
TTool* T3PtsArcToolMake() { return new T3PtsArcTool(); }
TTool* TAngDimToolMake() { return new TAngDimTool(); }
TTool* TArrowDimToolMake() { return new TArrowDimTool(); }
TTool* TArrowToolMake() { return new TArrowTool(); }
TTool* TArrow_and_TextToolMake() { return new TArrow_and_TextTool(); }
TTool* TBaseLineDimToolMake() { return new TBaseLineDimTool(); }
TTool* TBreakToolMake() { return new TBreakTool(); }
TTool* TCirclTang_to_2CirclRestToolMake() { return new TCirclTang_to_2CirclRestTool(); }
TTool* TCircle1ToolMake() { return new TCircle1Tool(); }
TTool* TCircle2ToolMake() { return new TCircle2Tool(); }
TTool* TCircle3ToolMake() { return new TCircle3Tool(); }
TTool* TCircle4ToolMake() { return new TCircle4Tool(); }
TTool* TClippingPlanesToolMake() { return new TClippingPlanesTool(); }
TTool* TDistParalelaMake() { return new TDistParalela(); }
TTool* TDummyToolMake() { return new TDummyTool(); }
TTool* TFreeOvalArcToolMake() { return new TFreeOvalArcTool(); }
TTool* TFreeOvalToolMake() { return new TFreeOvalTool(); }
TTool* TFreeRectToolMake() { return new TFreeRectTool(); }
TTool* TGroupToolMake() { return new TGroupTool(); }
TTool* THLimitPlaneToolMake() { return new THLimitPlaneTool(); }
TTool* THandPanMake() { return new THandPan(); }
TTool* THashToolMake() { return new THashTool(); }
TTool* TIndexedLibTool2DMake() { return new TIndexedLibTool2D(); }
TTool* TIndexedLibTool3DMake() { return new TIndexedLibTool3D(); }
TTool* TLightSourceToolMake() { return new TLightSourceTool(); }
TTool* TLinkMemToolMake() { return new TLinkMemTool(); }
TTool* TMemToolMake() { return new TMemTool(); }
TTool* TMultiDimToolMake() { return new TMultiDimTool(); }
TTool* TNewRectZoomMake() { return new TNewRectZoom(); }
TTool* TOneLineTextToolMake() { return new TOneLineTextTool(); }
TTool* TPCArcToolMake() { return new TPCArcTool(); }
TTool* TParallMemToolMake() { return new TParallMemTool(); }
TTool* TParallelPolyToolMake() { return new TParallelPolyTool(); }
TTool* TPasteSpecialToolMake() { return new TPasteSpecialTool(); }
TTool* TPerpendicularRestToolMake() { return new TPerpendicularRestTool(); }
TTool* TPictureToolMake() { return new TPictureTool(); }
TTool* TPolyMorfaMake() { return new TPolyMorfa(); }
TTool* TProcesChamferTrimMake() { return new TProcesChamferTrim(); }
TTool* TProcesCopyMake() { return new TProcesCopy(); }
TTool* TProcesCopyFlipMake() { return new TProcesCopyFlip(); }
TTool* TProcesCopyNMake() { return new TProcesCopyN(); }
TTool* TProcesCopyTransfMake() { return new TProcesCopyTransf(); }
TTool* TProcesCopyTransfNMake() { return new TProcesCopyTransfN(); }
TTool* TProcesExtendMake() { return new TProcesExtend(); }
TTool* TProcesFlipMake() { return new TProcesFlip(); }
TTool* TProcesMoveMake() { return new TProcesMove(); }
TTool* TProcesRotateMake() { return new TProcesRotate(); }
TTool* TProcesRoundedTrimMake() { return new TProcesRoundedTrim(); }
TTool* TProcesTrimMake() { return new TProcesTrim(); }
TTool* TProportionToolMake() { return new TProportionTool(); }
TTool* TPublisherToolMake() { return new TPublisherTool(); }
TTool* TQuadraticB_splinesMake() { return new TQuadraticB_splines(); }
TTool* TRRectangle1ToolMake() { return new TRRectangle1Tool(); }
TTool* TRRectangle2ToolMake() { return new TRRectangle2Tool(); }
TTool* TRegPolyTool_1Make() { return new TRegPolyTool_1(); }
TTool* TRegPolyTool_2Make() { return new TRegPolyTool_2(); }
TTool* TReplicateMake() { return new TReplicate(); }
TTool* TScrCenterToolMake() { return new TScrCenterTool(); }
TTool* TSelectPointByAreaMake() { return new TSelectPointByArea(); }
TTool* TSelectToolMake() { return new TSelectTool(); }
TTool* TSet3DSectionLineMake() { return new TSet3DSectionLine(); }
TTool* TSet3DViewPHMake() { return new TSet3DViewPH(); }
TTool* TSet3DViewPHVMake() { return new TSet3DViewPHV(); }
TTool* TSet3DViewPVMake() { return new TSet3DViewPV(); }
TTool* TSetOriginToolMake() { return new TSetOriginTool(); }
TTool* TSetPPageToolMake() { return new TSetPPageTool(); }
TTool* TSetTextureDirectionMake() { return new TSetTextureDirection(); }
TTool* TSetUniversAzimuthMake() { return new TSetUniversAzimuth(); }
TTool* TSetUniversHeightMake() { return new TSetUniversHeight(); }
TTool* TSnapToolMake() { return new TSnapTool(); }
TTool* TSpinCenterToolMake() { return new TSpinCenterTool(); }
TTool* TSubcriberToolMake() { return new TSubcriberTool(); }
TTool* TSweepMemToolMake() { return new TSweepMemTool(); }
TTool* TTangentRestToolMake() { return new TTangentRestTool(); }
TTool* TTextToolMake() { return new TTextTool(); }
TTool* TToolMake() { return new TTool(); }
TTool* TTool3DMake() { return new TTool3D(); }
TTool* TVLimitPlaneToolMake() { return new TVLimitPlaneTool(); }
TTool* TWalkThroughMake() { return new TWalkThrough(); }
TTool* TXRefPublishToolMake() { return new TXRefPublishTool(); }
TTool* TXRefSubscriToolMake() { return new TXRefSubscriTool(); }

// The kinds of the drawing tools (tools2d/) are made by class name: their
// unit registers the classes at start-up. Without it the base tool holds
// their place.
template <const char* kClassName>
TTool* MakeByName() {
  if (fw::FindClassDesc(kClassName)) {
    fw::TObject* made = fw::NewObjectByClassName(kClassName, "TTool");
    if (TTool* tool = dynamic_cast<TTool*>(made)) return tool;
    if (made) made->Free();
  }
  return new TTool();
}
constexpr char kPolyLineName[] = "TMyPolyLine";
constexpr char kLineName[] = "TSipleLine";
constexpr char kRectangle1Name[] = "TRectangle1Tool";
constexpr char kRectangle2Name[] = "TRectangle2Tool";

struct ToolRow {
  TTool* (*make)();
  std::int16_t command;
  std::int16_t cursor;
};

// Kind = position. After kind 8 come the rectangle and circle tools (9-16),
// after 17 the arcs (18-19), after 59 the transform tools (60-69).
constexpr ToolRow kToolRows[] = {
    {TGroupToolMake, 0, 2},                       // 0
    {TSelectToolMake, 2000, 113},                 // 1
    {MakeByName<kPolyLineName>, 1840, 2},         // 2
    {TTool3DMake, -128, 2},                       // 3
    {MakeByName<kLineName>, 1850, 2},             // 4
    {TArrowToolMake, 1851, 2},                    // 5
    {TToolMake, -1, 2},                           // 6
    {TToolMake, -1, 2},                           // 7
    {TScrCenterToolMake, 2600, 2},                // 8
    {MakeByName<kRectangle1Name>, 1860, 2},       // 9
    {MakeByName<kRectangle2Name>, 1861, 2},       // 10
    {TRRectangle1ToolMake, 1862, 2},              // 11
    {TRRectangle2ToolMake, 1863, 2},              // 12
    {TCircle1ToolMake, 1880, 2},                  // 13
    {TCircle2ToolMake, 1881, 2},                  // 14
    {TCircle3ToolMake, 1882, 2},                  // 15
    {TCircle4ToolMake, 1883, 2},                  // 16
    {TRegPolyTool_1Make, 1890, 2},                // 17
    {T3PtsArcToolMake, 1870, 2},                  // 18
    {TPCArcToolMake, 1871, 2},                    // 19
    {TMultiDimToolMake, 1520, 2},                 // 20
    {TArrowDimToolMake, 1522, 2},                 // 21
    {TAngDimToolMake, 1524, 2},                   // 22
    {T2ArrowsDimToolMake, 1523, 2},               // 23
    {TIndexedLibTool2DMake, 1900, 2},             // 24
    {TIndexedLibTool3DMake, 1901, 2},             // 25
    {TSpinCenterToolMake, 720, 108},              // 26
    {TTextToolMake, 1270, 133},                   // 27
    {THashToolMake, 1160, 2},                     // 28
    {TParallelPolyToolMake, 1841, 2},             // 29
    {TQuadraticB_splinesMake, 1842, 2},           // 30
    {TSnapToolMake, -10, 2},                      // 31
    {TSetOriginToolMake, 3500, 2},                // 32
    {TDistParalelaMake, 930, 2},                  // 33
    {TPictureToolMake, 940, 2},                   // 34
    {TOneLineTextToolMake, 1271, 133},            // 35
    {TPolyMorfaMake, 1190, 2},                    // 36
    {TClippingPlanesToolMake, 150, 2},            // 37
    {TNewRectZoomMake, 2601, 148},                // 38
    {TWalkThroughMake, 1843, 145},                // 39
    {TDummyToolMake, 1570, 2},                    // 40
    {TDummyToolMake, 1571, 2},                    // 41
    {TDummyToolMake, 2570, 2},                    // 42
    {TDummyToolMake, 2571, 2},                    // 43
    {TLightSourceToolMake, 2572, 2},              // 44
    {TLightSourceToolMake, 2573, 2},              // 45
    {TPublisherToolMake, 550, 2},                 // 46
    {TSubcriberToolMake, -551, 2},                // 47
    {TMemToolMake, -560, 2},                      // 48
    {TParallMemToolMake, -561, 2},                // 49
    {TRegPolyTool_2Make, 1891, 2},                // 50
    {TFreeRectToolMake, 1864, 2},                 // 51
    {TSweepMemToolMake, -562, 2},                 // 52
    {TLinkMemToolMake, -563, 2},                  // 53
    {TBaseLineDimToolMake, 1521, 2},              // 54
    {TArrow_and_TextToolMake, 1525, 2},           // 55
    {TFreeOvalToolMake, 1884, 2},                 // 56
    {TFreeOvalArcToolMake, 1872, 2},              // 57
    {TXRefPublishToolMake, 18700, 2},             // 58
    {TXRefSubscriToolMake, 18701, 2},             // 59
    {TProcesMoveMake, 2300, 134},                 // 60
    {TProcesCopyMake, 2301, 110},                 // 61
    {TProcesCopyNMake, 2302, 110},                // 62
    {TProcesRotateMake, 2700, 142},               // 63
    {TProportionToolMake, 2720, 144},             // 64
    {TProcesCopyTransfMake, 2701, 143},           // 65
    {TProcesCopyTransfNMake, 2702, 143},          // 66
    {TProcesFlipMake, 2710, 114},                 // 67
    {TProcesCopyFlipMake, 2711, 137},             // 68
    {TReplicateMake, 2303, 110},                  // 69
    {TProcesTrimMake, 2130, 138},                 // 70
    {TProcesChamferTrimMake, 2131, 139},          // 71
    {TProcesExtendMake, 2132, 140},               // 72
    {TProcesRoundedTrimMake, 2133, 139},          // 73
    {THLimitPlaneToolMake, 10000, 2},             // 74
    {TVLimitPlaneToolMake, 10001, 2},             // 75
    {TSetPPageToolMake, 10002, 2},                // 76
    {TSelectPointByAreaMake, 2001, 112},          // 77
    {TSet3DViewPHMake, 140, 135},                 // 78
    {TToolMake, 0, 2},                            // 79
    {TSet3DViewPVMake, 141, 136},                 // 80
    {TSet3DViewPHVMake, 142, 135},                // 81
    {TDummyToolMake, 0, 2},                       // 82
    {TTangentRestToolMake, -753, 2},              // 83
    {TPasteSpecialToolMake, 207, 2},              // 84
    {TSetTextureDirectionMake, -8770, 2},         // 85
    {TPerpendicularRestToolMake, -790, 2},        // 86
    {TCirclTang_to_2CirclRestToolMake, -791, 2},  // 87
    {TSetUniversHeightMake, 350, 150},            // 88
    {TSetUniversAzimuthMake, 351, 149},           // 89
    {TSet3DSectionLineMake, 8750, 2},             // 90
    {THandPanMake, 2602, 9},                      // 91
    {TBreakToolMake, 2134, 138},                  // 92
};

}  // namespace

void BuildToolList(TToolHandler& handler) {
  for (const ToolRow& row : kToolRows) {
    TTool* tool = row.make();
    handler.AddTool(tool, row.command);
    tool->cursorId = row.cursor;
  }
  handler.meshTool = handler.ToolOfKind(3);
  handler.snapTool = handler.ToolOfKind(31);
}
