// The walk path chooser of the movie settings dialog (view 2044): the list
// of the drawing's walk paths and the window that shows, for the chosen
// path and speed, how many frames and seconds the walk will have.
#pragma once

#include <cstdint>
#include <string>

#include "platform/framework/view_types.h"
#include "platform/memory/memory.h"
#include "ui/dialogs/lists.h"
#include "ui/look/windows.h"

class TLayerG;
class TWalkThrough;

inline constexpr std::int16_t kMaxListedPaths = 32;

class TWayTextListView : public T3DTextListView {
  ORB_FW_DECLARE_CLASS(TWayTextListView)
 public:
  std::uint8_t names[kMaxListedPaths][32] = {};  // length-prefixed, as in the element header
  tb::Handle paths[kMaxListedPaths];
  std::int16_t count = 0;

  // The base, then the window's UpdateInfo; a double click then closes
  // the dialog as its OK does.
  void OnCellClicked(const fw::GridCell& cell, std::int16_t clicks) override;
  // The name of entry `item`, or the empty text above the count.
  std::string ItemTextAt(std::int32_t item) const override;
  // Lists the walk paths of the element list (at most 32, in list order)
  // and selects the first.
  virtual void FillFromList(TLayerG* list);
  // The path of the first selected item, none when nothing valid is.
  virtual tb::Handle SelectedPath() const;
};

class TChoosePathWindow : public T3DWindow {
  ORB_FW_DECLARE_CLASS(TChoosePathWindow)
 public:
  TWalkThrough* tool = nullptr;  // set by the dialog's owner

  void RespondToEvent(fw::EventNumber eventNumber, fw::TEventHandler* source,
                      const tb::EventRecord* event) override;
  // Shows the frame count and duration of the chosen path at the chosen
  // speed (the tool's settings are left as they were), and enables the
  // custom speed and the range fields.
  virtual void UpdateInfo();
};

// Registers the two classes.
void RegisterWalkChooserClasses();
