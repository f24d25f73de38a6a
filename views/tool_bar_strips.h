// The three strips of the tool bar: the coordinate monitor (TMonitorView,
// template 2992), the mode bar (TModeBarView, template 2994) and the
// attribute bar (TMenuExtentView, 'AllC' of the tool bar).
//
// The monitor shows the mouse position, the position relative to the
// current tool's reference point and the heights of the two limit planes;
// its pane 'VW04' is the numeric entry: the fields 'EdT1' and 'EdT2'
// (TMonitorEditText) take typed coordinates in the drawing's units while a
// tool's entry is open. The mode bar holds the working plane, layer
// universe and coordinate-mode pop-ups and the three extrusion switches;
// the attribute bar the text attributes, the grid and snap switches and the
// pen, fill and text feedback controls.
//
// Each refresh changes only what differs and redraws only when something
// changed (the counters let tests see it); a full redraw of a strip goes
// through an offscreen bitmap so that it does not flicker.
#pragma once

#include <cstdint>

#include "document/text_style_palette.h"
#include "platform/framework/control.h"
#include "platform/framework/view.h"
#include "platform/memory/object_registry.h"
#include "ui/look/controls.h"

class TMainDocument;
class TToolHandler;
class TPenFeedBackControl;
class TFillFeedBackControl;
class TTextFeedBackControl;

inline constexpr std::int16_t kMonitorTemplate = 2992;
inline constexpr std::int16_t kModeBarTemplate = 2994;

class TMonitorView : public fw::TView {
  ORB_FW_DECLARE_CLASS(TMonitorView)
 public:
  TMonitorView() = default;
  TMonitorView(const TMonitorView& other) : fw::TView(other) {}
  ~TMonitorView() override;

  void DoPostCreate() override;
  void RespondToKeyDown(const tb::EventRecord& event) override;
  void Draw(const fw::VRect& area) override;

  void LookUpSubviews();
  virtual bool SetMonitorDisabled(bool disabled);
  virtual void UpdateMonitorEnable();
  virtual void UpdateMonitorValues();
  // Writes the labels and the values of a point (what 1 the labels, 2 the
  // mouse position and the relative position).
  void ShowPoint(TToolHandler& handler, std::int16_t what, double v, double h);
  // How the monitor's keys reach the drawing.
  virtual void RunDocumentCommand(TMainDocument& d, std::int16_t command);
  virtual void PassKeyToDocument(TMainDocument& d, const tb::EventRecord& event);

  fw::TView* labels[5] = {};
  fw::TView* values[4] = {};
  fw::TView* lowerHeight = nullptr;
  fw::TView* upperHeight = nullptr;
  std::uint8_t disabled = 0;

  // The tool handler whose points the monitor shows, or null: the monitor
  // outlives the drawings, so it keeps the handler's object id and a closed
  // drawing's handler is none.
  TToolHandler* ShownToolHandler() const;
  void SetShownToolHandler(TToolHandler* handler);

 private:
  tb::ObjectId toolHandlerId_ = tb::kNoObject;
};

class TModeBarView : public fw::TView {
  ORB_FW_DECLARE_CLASS(TModeBarView)
 public:
  TModeBarView() = default;
  TModeBarView(const TModeBarView& other) : fw::TView(other) {}
  ~TModeBarView() override;
  void DoPostCreate() override;
  void RespondToEvent(fw::EventNumber eventNumber, fw::TEventHandler* source,
                      const tb::EventRecord* event) override;
  void RenderArea(const fw::VRect& area) override;
  virtual bool SetModeBarState(bool disabled, bool redraw);
  virtual void UpdateModeBar();
  // How the pop-ups' commands reach the drawing.
  virtual void RunDocumentCommand(TMainDocument& d, std::int16_t command);

  fw::TControl* topCap = nullptr;     // 'HiCo'
  fw::TControl* walls = nullptr;      // 'Extr'
  fw::TControl* bottomCap = nullptr;  // 'LoCo'
  fw::TControl* planes = nullptr;     // 'VW07'
  std::uint8_t disabled = 0;
  std::int32_t offscreenDraws = 0;
};

class TMenuExtentView : public fw::TControl {
  ORB_FW_DECLARE_CLASS(TMenuExtentView)
 public:
  TMenuExtentView() = default;
  TMenuExtentView(const TMenuExtentView& other) : fw::TControl(other) {}
  ~TMenuExtentView() override;
  void DoPostCreate() override;
  void RespondToEvent(fw::EventNumber eventNumber, fw::TEventHandler* source,
                      const tb::EventRecord* event) override;
  void RenderArea(const fw::VRect& area) override;
  virtual void ShowTextAttributes(const TextAttributesRecord& record);
  virtual void UpdateAttributeBar();
  virtual bool SetAttributeBarDisabled(bool disabled, bool throughOffscreen);
  virtual void EnableTextFields(bool enabled);

  fw::TView* font = nullptr;
  fw::TView* size = nullptr;
  fw::TView* style = nullptr;
  fw::TControl* justification[3] = {};  // left, centre, right
  TPenFeedBackControl* penFeedback = nullptr;
  TFillFeedBackControl* fillFeedback = nullptr;
  TTextFeedBackControl* textFeedback = nullptr;
  fw::TControl* grid = nullptr;
  fw::TControl* snap = nullptr;
  std::uint8_t disabled = 0;
  std::uint8_t textFieldsEnabled = 0;
  std::int32_t offscreenDraws = 0;
  std::int32_t normalRedraws = 0;

 private:
  fw::VRect shownRegion_{};
  std::uint32_t sizeChoices_ = 0;  // the size pop-up's choices the bar has applied
};

// An edit field of the monitor's numeric entry: every edit hands the typed
// value to the attached tool's entry.
class TMonitorEditText : public T3DEditText {
  ORB_FW_DECLARE_CLASS(TMonitorEditText)
 public:
  void TextChangedByKey(const tb::EventRecord& event) override;
  virtual void OnTextEdited();
  // The tool handler whose entry the field types into, while it is open;
  // null once its drawing is closed.
  TToolHandler* AttachedTool() const;
  void AttachTool(TToolHandler* handler);

 private:
  tb::ObjectId attachedToolId_ = tb::kNoObject;
};

// Draws the view and its subviews through an offscreen bitmap of the
// window; nothing until the application has finished starting.
void DrawThroughOffscreen(fw::TView* view);
void DrawViewTreeOffscreen(fw::TView* view);
// False for the native controls (buttons, check boxes, pop-ups, radio
// buttons, edit fields and scroll bars), which draw themselves.
bool CanDrawOffscreen(const fw::TView* view);
void RedrawNativeControls(fw::TView* view);
// Whether the application has finished starting (its first pass through
// the event loop); set by the application.
bool& ApplicationStartedFlag();

// The strips the tool handler writes to (installed with the views).
TMonitorView*& CurrentMonitorView();
TMenuExtentView*& CurrentAttributeBar();
TModeBarView*& CurrentModeBar();
// Refreshes the shown strips and the palette's enabling.
void RefreshToolStrips();
void InstallMonitorWriter();
void ReleaseMonitorWriter();

// Opens the numeric entry of the current tool in the monitor: shows
// 'VW04' and attaches the fields; closing hides it.
void ShowNumericEntryPane(TToolHandler& handler, bool open);
