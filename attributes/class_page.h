// The element class page of the properties window (view 2878): the chosen
// element's name ('EdT0'), its class ('UsCM') with the class's eight field
// values ('EdT1'..'EdT8', labelled 'StT1'..'StT8') and a note ('EdT9'), the
// contour flag ('Cont') and, for groups, the library and section roles
// ('Libr', 'Sect', which exclude each other), the boolean flag ('Bool') and
// the library type ('LbTy': 'Symb' 1, 'Obje' 2). Apply writes the page into
// the element without undo and marks the drawing changed: empty fields
// remove the element's class block; a role or the boolean flag on an
// element that is no group wraps it in a new group, and a group left
// without role and with one member gives way to a copy of that member. A
// new name the element's kind refuses leaves the element exactly as it
// was: a new group is released and the class block, contour flag and roles
// are put back.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "attributes/attribute_records.h"
#include "platform/framework/view.h"
#include "platform/memory/memory.h"

class TClassDataManager;
class TTool;

inline constexpr std::int16_t kClassPageView = 2878;

// 'EdT0'..'EdT9' for 0 to 9 and 'StT0'..'StT8' for 0 to 8.
fw::IDType EditItemId(std::int16_t index);
fw::IDType LabelItemId(std::int16_t index);

// A plain view: the properties window's class tab (above this library)
// holds the page, takes the element from its selection pop-up and hands it
// over (SetShownElement, then Attach).
class TElementClassView : public fw::TView {
  ORB_FW_DECLARE_CLASS(TElementClassView)
 public:
  // The element the page shows next (none: 0).
  void SetShownElement(tb::Handle element) { chosen_ = element; }

  void Attach();
  void ShowElement();
  void Apply();
  bool NoClassData() const;
  ElementClassBlock CollectClassData() const;
  void EnableEditFields(bool on);
  void RespondToEvent(fw::EventNumber eventNumber, fw::TEventHandler* source,
                      const tb::EventRecord* event) override;

  // Runs with the element's new name when its kind took a name: the window
  // that holds the page shows it in its element pop-up.
  std::function<void(const tb::Str255&)> renameHook;

  tb::Handle element;
  TTool* kind = nullptr;
  TClassDataManager* classes = nullptr;
  std::int16_t classIndex = 0;

 private:
  std::string Text(fw::IDType id) const;
  void SetText(fw::IDType id, const std::string& text);
  bool Checked(const char (&id)[5]) const;
  void SetCheck(const char (&id)[5], bool on, bool dimmed);
  void ShowFieldNames();
  tb::Handle chosen_;
};

void InitClassPageClasses();
