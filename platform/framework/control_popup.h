// TPopup: a pop-up menu control. It shows its current item; a press opens the
// list of items under it, the mouse picks one, and the release chooses it
// (disabled items cannot be chosen; an item whose text is "-" is a separator
// line, never highlighted nor chosen). Fields (after the control's): i16
// current item (1-based), i16 menu id (kept for the program), i16 item
// count, the item texts as pstrings.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/framework/control.h"

namespace fw {

class TPopup : public TControl {
  ORB_FW_DECLARE_CLASS(TPopup)
 public:
  bool HasNativeControl() const override { return true; }
  // Sets the first-target flag and adds the pop-up's activation behaviour.
  void AttachActivationBehaviour();
  std::int16_t GetCurrentItem() const { return current_; }
  void SetCurrentItem(std::int16_t item, bool redraw);
  std::int32_t GetValue() const override { return current_; }
  void SetValue(std::int32_t value, bool redraw) override {
    SetCurrentItem(static_cast<std::int16_t>(value), redraw);
  }
  std::int16_t GetMenuId() const { return menuId_; }
  std::int16_t CountItems() const { return static_cast<std::int16_t>(items_.size()); }
  std::string GetItemText(std::int16_t item) const;
  std::string GetCurrentItemText() const { return GetItemText(current_); }
  void AppendItem(const std::string& text);
  void SetItems(const std::vector<std::string>& texts);
  void EnableItem(std::int16_t item, bool enabled);
  bool IsItemEnabled(std::int16_t item) const;
  // Whether the item is a separator line: an item appended as "-".
  bool IsSeparator(std::int16_t item) const;
  // Gives the item this text as it stands ("-" included: no separator).
  void SetItemText(std::int16_t item, const std::string& text);
  // Makes the item with this text current; false when there is none.
  bool SetCurrentItemByText(const std::string& text, bool redraw);

  EventNumber DefaultEventNumber() const override { return mPopupHit; }
  // A template without item texts takes them from its menu (see SetPopupMenuLoader).
  void DoPostCreate() override;
  bool DoMouseCommand(const VPoint& where, const tb::EventRecord& event) override;
  void Draw(const VRect& area) override;
  void ReadFields(TemplateReader& reader) override;
  // The item rows while the list is open, in view coordinates.
  VRect ItemRect(std::int16_t item) const;
  // Whether the open list, below the control, lies inside its window.
  bool ListFitsInWindow() const;
  // The item a key moves the open list's highlight to from item `from` (0
  // none): up and down (30, 31) the previous or next choosable item (`from`
  // at an end); a character the next choosable item after `from`, wrapping,
  // whose text starts with it, ignoring case; 0 when none.
  std::int16_t ItemForKey(std::uint8_t key, std::int16_t from) const;

 private:
  void DrawList(std::int16_t hilited);
  struct Item {
    std::string text;
    bool enabled = true;
    bool separator = false;
  };
  std::vector<Item> items_;
  std::int16_t current_ = 1;
  std::int16_t menuId_ = 0;
};

// Where pop-ups whose template names a menu id but no items get their item
// texts: the menu layer installs the reader of its menu resources.
using PopupMenuLoader = std::function<std::vector<std::string>(std::int16_t menuId)>;
void SetPopupMenuLoader(PopupMenuLoader loader);

// Where a list that would reach past the bottom of the pop-up's window (a
// pop-up in a tool strip) is shown instead: the menu layer installs a
// presenter that opens the items as a menu of their own, its top left at
// `globalTopLeft` (the control's bottom left on the screen), and answers the
// item chosen (0: none).
using PopupListPresenter =
    std::function<std::int16_t(const TPopup& popup, tb::Point globalTopLeft)>;
void SetPopupListPresenter(PopupListPresenter presenter);

// The height of one row of an open pop-up list.
inline constexpr VCoordinate kPopupRowHeight = 18;

}  // namespace fw
