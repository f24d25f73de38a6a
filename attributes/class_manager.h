// The element class manager (view 2877): the drawing's classes in the list
// 'TCTL' and the button pop-up 'BrPo' with New (item 1), Edit (2) and
// Remove (4). The built-in class (row 1) can be neither edited nor removed,
// New is offered while fewer than 32 classes are listed, and a class that
// elements use is not removed (the table's alert says so). After every
// event the list's rows follow the table. OK announces the change of the
// table to the drawing.
//
// TClassTextListView lists the current drawing's class names and
// TClassListMenuCObj is a text menu of them.
#pragma once

#include "attributes/class_data_manager.h"
#include "platform/framework/control_popup.h"
#include "ui/dialogs/lists.h"
#include "ui/look/windows.h"
#include "ui/menus/menu_object.h"

class TMainDocument;

inline constexpr std::int16_t kClassManagerView = 2877;
inline constexpr std::int16_t kMaxListedClasses = 32;
inline constexpr fw::EventNumber kListDoubleClickEvent = -75;

class TClassTextListView : public T3DTextListView {
  ORB_FW_DECLARE_CLASS(TClassTextListView)
 public:
  std::string ItemTextAt(std::int32_t item) const override;
  bool DoMouseCommand(const fw::VPoint& where, const tb::EventRecord& event) override;
  void InsertRowsBefore(std::int32_t row, std::int32_t count) override;
  void DelRowsAt(std::int32_t row, std::int32_t count) override;

 private:
  void ItemCountChanged();
  std::uint32_t lastPressTime_ = 0;
};

class TClassManagerWindow : public T3DWindow {
  ORB_FW_DECLARE_CLASS(TClassManagerWindow)
 public:
  void RespondToEvent(fw::EventNumber eventNumber, fw::TEventHandler* source,
                      const tb::EventRecord* event) override;
  // Takes the table and finds the list and the pop-up; the list gets a row
  // per class.
  void SetTable(TClassDataManager* table);
  // The list's rows brought to the table's count, then the pop-up's items
  // enabled for the selected row.
  void SyncWithTable();
  std::int32_t SelectedRow() const;

  TClassDataManager* table = nullptr;
  TClassTextListView* list = nullptr;
  fw::TPopup* popup = nullptr;

 private:
  bool syncing_ = false;
};

class TClassListMenuCObj : public TTextListMenuCObj {
  ORB_FW_DECLARE_CLASS(TClassListMenuCObj)
 public:
  std::int16_t CellCount() const override;
  std::string ItemText(std::int16_t index) const override;
};

// The class table of the current drawing, or null.
TClassDataManager* CurrentClassTable();
TMainDocument* CurrentClassDrawing();

// Runs the class manager on the table; true when it ended with OK.
bool RunClassManager(TClassDataManager& table);

void InitClassManagerClasses();
