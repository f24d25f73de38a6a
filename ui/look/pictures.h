// The picture controls that palettes, tool bars and dialogs are built from,
// the tab pictures of tab panels, the etched separator lines and the scroll
// bar of drawing windows.
//
// Picture buttons (TMenuCommPicture and its kin) send their event number on
// a release inside; when the event comes back to the button and the view
// has a command number, the command runs: through the front document for a
// button in a floating window, else through the document of its own window.
// Hovering one shows its command's hint in the status line and as tooltip.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/framework/control.h"
#include "platform/framework/scroller.h"
#include "platform/quickdraw/qd_types.h"

// The tab of a tab panel: the selected tab (highlighted) is 2 pixels taller
// than the others and joins the panel below it without a base line.
class TTABPicture : public fw::TPicture {
  ORB_FW_DECLARE_CLASS(TTABPicture)
 public:
  TTABPicture();
  virtual void DrawBaseLine(const tb::Rect& area);
  void Draw(const fw::VRect& area) override;
  bool DoMouseCommand(const fw::VPoint& where, const tb::EventRecord& event) override;

 protected:
  tb::RGBColor colourA_;
  tb::RGBColor colourB_;
};

class TTABPicture3 : public TTABPicture {
  ORB_FW_DECLARE_CLASS(TTABPicture3)
 public:
  TTABPicture3();
};

// A picture button that runs its menu command.
class TMenuCommPicture : public fw::TPicture {
  ORB_FW_DECLARE_CLASS(TMenuCommPicture)
 public:
  void Draw(const fw::VRect& area) override;
  void RespondToEvent(fw::EventNumber eventNumber, fw::TEventHandler* source,
                      const tb::EventRecord* event) override;
  bool DoSetCursor(const fw::VPoint& where) override;
};

// Sends the framework's click notification before its event number.
class TActionPicture : public TMenuCommPicture {
  ORB_FW_DECLARE_CLASS(TActionPicture)
 public:
  void MouseReleased(const fw::VPoint& where, const tb::EventRecord& event) override;
};

// Inside a cluster ('clus'), its events go to the cluster.
class TRadioPicture : public TMenuCommPicture {
  ORB_FW_DECLARE_CLASS(TRadioPicture)
 public:
  void MouseReleased(const fw::VPoint& where, const tb::EventRecord& event) override;
};

// The picture centred at its own size.
class TColorPicture : public fw::TPicture {
  ORB_FW_DECLARE_CLASS(TColorPicture)
 public:
  void Draw(const fw::VRect& area) override;
};

// The picture scaled to the view.
class TColorResizePicture : public TColorPicture {
  ORB_FW_DECLARE_CLASS(TColorResizePicture)
 public:
  void Draw(const fw::VRect& area) override;
};

// A colour picture in a sunken frame.
class TColorFramedPicture : public TColorPicture {
  ORB_FW_DECLARE_CLASS(TColorFramedPicture)
 public:
  void DoPostCreate() override;
};

// The picture at its own size, centred on the view.
class TStandardPicture : public fw::TPicture {
  ORB_FW_DECLARE_CLASS(TStandardPicture)
 public:
  void Draw(const fw::VRect& area) override;
};

// Draws nothing.
class TEmptyPicture : public fw::TPicture {
  ORB_FW_DECLARE_CLASS(TEmptyPicture)
 public:
  void Draw(const fw::VRect&) override {}
};

// Etched separators: the line is the adorner's.
class T3DVerticalLine : public fw::TPicture {
  ORB_FW_DECLARE_CLASS(T3DVerticalLine)
 public:
  void DoPostCreate() override;
  void Draw(const fw::VRect&) override {}
  bool DoMouseCommand(const fw::VPoint&, const tb::EventRecord&) override { return false; }
};

class T3DHorizontalLine : public fw::TPicture {
  ORB_FW_DECLARE_CLASS(T3DHorizontalLine)
 public:
  void DoPostCreate() override;
  void Draw(const fw::VRect&) override {}
  bool DoMouseCommand(const fw::VPoint&, const tb::EventRecord&) override { return false; }
};

// A highlight line along the top with a light line below it.
class T3DHorHiliteLine : public fw::TPicture {
  ORB_FW_DECLARE_CLASS(T3DHorHiliteLine)
 public:
  void Draw(const fw::VRect& area) override;
  bool DoMouseCommand(const fw::VPoint&, const tb::EventRecord&) override { return false; }
};

// The scroll bars of drawing windows ('hW02', 'vW02'): usable in inactive
// windows; a click on an arrow of a bar that cannot scroll further brings
// the drawing into view along that axis.
class TScrollerScrollBarOBDR : public fw::TScrollerScrollBar {
  ORB_FW_DECLARE_CLASS(TScrollerScrollBarOBDR)
 public:
  void ChangeActivation(bool entering) override;
  bool DoMouseCommand(const fw::VPoint& where, const tb::EventRecord& event) override;
};

// Fits the drawing of the window's 'Work' view along the axes; installed by
// the drawing views (nothing happens without it).
using FitDrawingProc = std::function<void(fw::TWindow* window, bool across, bool down)>;
void SetFitDrawingProc(FitDrawingProc proc);
