// The view server: builds a window or a view tree from a 'View' template,
// view by view by class name. The record of one view (big-endian):
//   pstring class name, aligned to 2
//   u32 signature, u32 identifier, i16 top, left, bottom, right, i32 user value
//   u16 length of the class's own fields, the fields, aligned to 2
//   i16 subview count, the subview records
// after a u16 format number (1) at the start of the resource. The extent
// gives the view's location in its superview (a window's: its content's
// place on the screen) and its size. Each class reads its own fields
// (ReadFields) and must use them all. When the whole tree stands, each view
// gets DoPostCreate, subviews first.
//
// Failures: an unknown class (or one that is no view) raises -20008 with the
// class name, a truncated template kTemplateTruncatedErr, a bad field
// kTemplateBadFieldErr, a missing resource -192. Whatever was built is freed:
// no half-built window stays on the screen.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "platform/framework/view.h"
#include "platform/resources/res_types.h"

namespace fw {

class TDocument;

inline constexpr tb::ResType kViewResType = tb::MakeResType("View");
inline constexpr std::uint16_t kViewTemplateFormat = 1;

// Builds the views of 'View' resource `id`. The root goes into `superView`
// when given (and the root is no window). A window that the template makes
// joins `document` when given. Answers the root view.
TView* CreateViewsFromTemplate(tb::ResID id, TView* superView, TDocument* document = nullptr);
// The same from the bytes of a template (tests, templates made in memory).
TView* CreateViewsFromBytes(std::span<const std::uint8_t> bytes, TView* superView,
                            TDocument* document = nullptr);

// Behaviour records. A record of a view template whose class is a
// behaviour attaches that behaviour to the view it lies in; its extent is
// not used and its subview count is 0. A record without a class name is made
// by the class registered for its signature.
class TBehavior;
void RegisterBehaviorSignature(IDType signature, std::string_view className);
// A behaviour list ('BHVR' resources): u16 format (1), i16 count, then per
// behaviour: pstring class name, aligned to 2, u32 signature, u32 identifier,
// u16 length of the class's fields, the fields, aligned to 2 (from the start
// of the record). Answers the behaviours made (owned by the caller); a
// failure frees all of them.
std::vector<TBehavior*> CreateBehaviorsFromBytes(std::span<const std::uint8_t> bytes);
// Appends one record of a behaviour list for `behavior`.
void AppendBehaviorRecord(std::vector<std::uint8_t>& out, const TBehavior& behavior,
                          std::string_view className, IDType signature);

// Registers the framework's view, control, behaviour, adorner and tracker
// classes (done by the view server itself before its first template).
void RegisterViewClasses();

// The view server's scale for templates made at another screen resolution:
// every extent is multiplied by num/den and truncated (1/1 by default).
void SetTemplateScale(std::int32_t num, std::int32_t den);

}  // namespace fw
