// The element report (view 1023): column pop-ups 'Pop1'..'Pop8' define the
// grouping columns (report keys, or a field of an element class) and then up
// to four value columns (count, length, area, volume); the action pop-up
// 'BrPo' builds the table (item 1), saves it as tab-separated text (item 2)
// or adds the elements of the chosen row to the selection (item 4). The
// table is a text grid 'RGVW' with one row per leaf group. The report is
// cleared, not rebuilt, when the drawing or the current document changes.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/framework/document.h"
#include "platform/framework/grid.h"
#include "platform/memory/object_registry.h"
#include "ui/dialogs/popup_controls.h"
#include "ui/look/look_routines.h"
#include "ui/look/size_limits.h"
#include "ui/look/windows.h"
#include "views/windows/element_browser.h"
#include "views/work_scroller.h"

class TMainDocument;

inline constexpr std::int16_t kReportWindowViewId = 1023;
inline constexpr std::int16_t kReportColumnsMenuId = 199;
inline constexpr std::int16_t kReportClassesMenuId = 200;
// The column commands.
inline constexpr std::int16_t kCountColumn = 4490;
inline constexpr std::int16_t kVolumeColumn = 4493;
inline constexpr std::int16_t kEndColumn = 4499;
inline constexpr std::int16_t kFirstKeyColumn = 4500;
inline constexpr std::int16_t kLastKeyColumn = 4514;
inline constexpr std::int16_t kLayerColumn = 4508;
inline constexpr std::int16_t kFirstClassField = 4520;
inline constexpr std::int16_t kLastClassField = 4839;
inline constexpr std::int16_t kFirstClassItem = 7200;
// The document kind of the text export.
inline constexpr std::int16_t kTextReportKind = 8600;

// The text of a column command: its menu item's text without the menu's
// meta characters.
std::string ColumnCommandText(std::int32_t command);

class TReportPopUp : public TESPopUpMDEFMCntrl {
  ORB_FW_DECLARE_CLASS(TReportPopUp)
 public:
  void DoPostCreate() override;
  void PaintContent(const tb::Rect& extent) override;
  bool DoMouseCommand(const fw::VPoint& where, const tb::EventRecord& event) override;
  void PopUpMenu() override;
  // The end of the report: command 4499, dimmed.
  void ClearToEnd();
  // Enables the column items this pop-up may take (no column twice, value
  // columns only after every grouping column).
  void UpdateMenuItems();
  // Takes the command and its text.
  void SetCommand(std::int32_t command);

  std::string text;
  std::int16_t command = 0;
};

class TReportGridView : public fw::TTextGridView {
  ORB_FW_DECLARE_CLASS(TReportGridView)
 public:
  ~TReportGridView() override;
  void DoPostCreate() override;
  void PaintCell(const fw::GridCell& cell, const fw::VRect& rect, bool selected) override;
  std::string GetText(const fw::GridCell& cell) const override {
    return CellTextAt(cell.v, cell.h);
  }
  void OnCellClicked(const fw::GridCell& cell, std::int16_t clicks) override;

  std::string CellTextAt(std::int32_t row, std::int32_t column) const;
  // Collects the leaf groups; answers their number.
  std::int32_t RowCount();
  void GroupBy(std::int32_t key, const ReportQuery* classKey);
  // Clears; with rebuild, builds the groups from the current document.
  void Reset(bool rebuild);
  void Clear();
  void AddValueColumn(std::int16_t summaryKind);
  bool HasRows() const { return !rows.empty(); }
  bool HasRowSelection() const { return CountSelected() > 0; }
  bool HasDocument() const;

  TList_of_SEArray* groups = nullptr;
  std::vector<TSortedElementsArray*> rows;
  std::int16_t columnWidth = 90;
  std::int16_t rowHeight = 16;
  std::int16_t titleColumns = 0;
  std::array<std::vector<std::string>, 4> valueColumns;
  std::int16_t valueColumnCount = 0;
};

class TReportScroller : public TScroller12 {
  ORB_FW_DECLARE_CLASS(TReportScroller)
 public:
  void DoPostCreate() override;
  // The two header views follow the table sideways.
  void DoScroll(const fw::VPoint& delta, bool redraw) override;
  fw::TView* header1 = nullptr;
  fw::TView* header2 = nullptr;
};

class TReportFloatWindow : public T3DFloatWindow {
  ORB_FW_DECLARE_CLASS(TReportFloatWindow)
 public:
  TReportFloatWindow() = default;
  TReportFloatWindow(const TReportFloatWindow&) = delete;
  ~TReportFloatWindow() override;
  void DoPostCreate() override;
  void RespondToEvent(fw::EventNumber eventNumber, fw::TEventHandler* source,
                      const tb::EventRecord* event) override;
  void PrepareMenus() override;
  void Close() override;
  // The width snaps to whole 90-pixel columns (plus 3) and is at least 183.
  // The 'BrPo' pop-up is kept 18 pixels narrower than the window. With the
  // window's immediate redraw on, the size box and the scroll bars are
  // redrawn at once when the frame changes.
  void ApplyFrameRect(const fw::VRect& globalFrame) override;
  // While zooming: at least 70 high and 183 wide, no maximum.
  void ZoomWithMouse(tb::Point globalStart, std::int16_t part) override;
  bool HandleNativeMessage(const void* nativeEvent) override;
  // The 12-pixel square at the bottom right of the content.
  tb::Rect SizeBoxRect() const;
  void EraseSizeBox();
  void DrawSizeBox();
  // The window's content, then the grow box in the 12-pixel square at the
  // bottom right.
  void Draw(const fw::VRect& area) override;

  void SetUpColumnPopUps();
  void UpdatePopUpStates();
  void UpdateActions();
  void BuildReport();
  // Asks for the file and saves; false when cancelled.
  bool SaveReportAsText();
  // Writes the report to the file (through a temporary file beside it).
  void SaveReportTo(const std::filesystem::path& path);
  void SelectRowElements();
  TReportGridView* ReportGrid();
  TReportPopUp* ColumnPopUp(int k);

  std::int32_t lastChangeCount = -1;

  // The drawing the report is of, or null: the window outlives the
  // drawings, so it keeps the drawing's object id and a closed drawing is
  // none.
  TMainDocument* Document() const;
  void SetDocument(TMainDocument* document);

 private:
  tb::ObjectId documentId_ = tb::kNoObject;
};

// Writes a report grid as tab-separated text with CR LF line ends.
class TExportTextReportDoc : public fw::TFileBasedDocument {
  ORB_FW_DECLARE_CLASS(TExportTextReportDoc)
 public:
  void SetGrid(TReportGridView* grid);
  // The bytes of the report; with `out`, they are appended to it. Answers
  // the byte count.
  std::int32_t WriteReportText(std::string* out, bool write) const;
  fw::TFile* CreateFileObject() override;
  void DoWrite(fw::TFile& file, bool makingCopy) override;
  std::int64_t DoNeedDiskSpace(const fw::TFile& file) override;

  TReportGridView* grid = nullptr;
  bool crLf = true;
};

// The width a frame of the asked width gets: whole 90-pixel columns of
// (asked - 5) times 90, plus 3, at least 183 (all at the screen scale).
std::int32_t ReportWindowWidth(std::int32_t asked, double scale);

TReportFloatWindow* GetReportWindow();
// Document command 2076.
TReportFloatWindow* ShowReportWindow(TMainDocument* document);
void RefreshReportWindow(bool force);
void ReportUnitInit();
