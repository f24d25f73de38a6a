// The coordinate page of the properties window: one vertex of the chosen
// element at a time, as texts in the drawing's units and a chosen read-out
// mode, absolute or relative to the previous vertex. Typed values go straight
// into the element (no undo) and its area is redrawn.
#include <algorithm>
#include <string>

#include "core/alerts.h"
#include "core/geometry_numerics.h"
#include "dimensions/dimm_tool.h"
#include "document/element_kind.h"
#include "document/element_list.h"
#include "document/element_record.h"
#include "document/layer_handler.h"
#include "document/main_document.h"
#include "document/update_area.h"
#include "platform/framework/control_popup.h"
#include "platform/framework/control_text.h"
#include "platform/resources/resource_strings.h"
#include "tools/mesh_element.h"
#include "ui/dialogs/dialog_unit.h"
#include "ui/look/controls.h"
#include "views/windows/properties_window.h"

namespace {

constexpr fw::IDType kPopupId = fw::MakeID("SePU");
constexpr fw::IDType kUtilId = fw::MakeID("Util");
constexpr fw::IDType kNameId = fw::MakeID("Name");
constexpr fw::IDType kPointId = fw::MakeID("NPnt");
constexpr fw::IDType kCountId = fw::MakeID("MaxN");
constexpr fw::IDType kEditIds[3] = {fw::MakeID("Edi1"), fw::MakeID("Edi2"), fw::MakeID("Edi3")};
constexpr fw::IDType kLabelIds[3] = {fw::MakeID("StT1"), fw::MakeID("StT2"), fw::MakeID("StT3")};
constexpr fw::IDType kReferenceId = fw::MakeID("AbRe");
constexpr fw::IDType kModeId = fw::MakeID("UsCM");
constexpr fw::IDType kShowId = fw::MakeID("ShoV");
constexpr fw::IDType kSizeArrowId = fw::MakeID("SiAr");
// The increment sign of the program's character set.
constexpr char kIncrementSign = '\xC6';
// The confirmation asked before a vertex edit takes a clip-marked element
// out of the clip box.
constexpr std::int16_t kLeavesClipBoxMessage = 125;

// The stored name is a length byte followed by its characters. The length is capped at 31, the
// same limit ApplyEdits cuts typed names to.
std::string NameOf(tb::Handle element) {
  const ElementRecord* e = ElementHeader(element);
  if (!e) return {};
  return std::string(reinterpret_cast<const char*>(e->name + 1),
                     std::min<std::size_t>(e->name[0], 31));
}

TLayerHandler* Space() {
  TMainDocument* d = CurrentPropertiesDocument();
  return d ? d->currentSpace : nullptr;
}

TLayOut* Layout() {
  TMainDocument* d = CurrentPropertiesDocument();
  return d ? d->layout : nullptr;
}

// Climbs from the view itself through its superviews; null when none of them is the properties
// window.
TPropertiesFloatWindow* WindowOf(const fw::TView* view) {
  for (const fw::TView* v = view; v; v = v->GetSuperView())
    if (auto* w = dynamic_cast<const TPropertiesFloatWindow*>(v))
      return const_cast<TPropertiesFloatWindow*>(w);
  return nullptr;
}

// Plane kind 1 stands in when there is no layout.
std::int16_t PlaneKind() {
  TLayOut* l = Layout();
  return l ? l->currentSpace : 1;
}

// The origin point in x, y, z order (the layout keeps it as y, x, z).
Coord3 Origin3D() {
  Coord3 p;
  if (TLayOut* l = Layout()) {
    p[0] = l->originPoint[1];
    p[1] = l->originPoint[0];
    p[2] = l->originPoint[2];
  }
  return p;
}

// The origin point mapped into the working plane, as a plane point.
RealPair OriginInPlane() {
  Coord3 out;
  Point3DToPlane(Origin3D(), out, PlaneKind());
  return RealPair{out[0], out[1]};
}

RealPair PlaneOf(const Coord3& p) {
  Coord3 out;
  Point3DToPlane(p, out, PlaneKind());
  return RealPair{out[0], out[1]};
}

// The vertex of a 3D solid (a mesh): x, y, z.
bool MeshVertexAt(tb::Handle element, std::int16_t i, Coord3& out) {
  // i counts from 1 while the list counts from 0. When the index is out of range, out keeps what
  // it held before.
  MeshLists lists;
  if (!GetMeshLists(element, lists) || i < 1 || i > lists.vertexCount) return false;
  const MeshVertex& v = lists.vertices[i - 1];
  out[0] = v.x;
  out[1] = v.y;
  out[2] = v.z;
  return true;
}

// Writes straight into the element's vertex list and ignores an index out of range. The bounds are
// not updated here; ApplyEdits does that afterwards.
void SetMeshVertex(tb::Handle element, std::int16_t i, const Coord3& p) {
  MeshLists lists;
  if (!GetMeshLists(element, lists) || i < 1 || i > lists.vertexCount) return;
  MeshVertex& v = lists.vertices[i - 1];
  v.x = p[0];
  v.y = p[1];
  v.z = p[2];
}

RealPair Vertex2D(TTool& kind, tb::Handle element, std::int16_t i) {
  double p[2] = {0, 0};
  kind.GetVertex(element, i, p);
  return RealPair{p[0], p[1]};
}

// Plane kinds 3 and 4 exchange the second and third texts; 5 and 6 show
// x, y, z as y, z, x (and read them back the same way).
template <typename T>
void Reorder(std::int16_t planeKind, bool showing, T& first, T& second, T& third) {
  // An exchange undoes itself, so showing makes no difference for these two kinds.
  if (planeKind == 3 || planeKind == 4) {
    std::swap(second, third);
  } else if (planeKind == 5 || planeKind == 6) {
    // The copies are needed because the assignments overwrite their own sources. For kind 5, x, y,
    // z of 1, 2, 3 are shown as 2, 3, 1; read back, the third field gives x = 1, the first y = 2
    // and the second z = 3.
    const T x = first, y = second, z = third;
    if (showing) {
      first = y;
      second = z;
      third = x;
    } else {
      // The fields hold y, z, x.
      first = third;
      second = x;
      third = y;
    }
  }
}

// A coordinate text that holds no digit cannot be read as a length.
bool Readable(const tb::Str255& text) {
  // One digit anywhere is enough: "-5" passes, while "-" and an empty text do not.
  const std::string s = text.Str();
  return std::any_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

void ReorderPlaneTexts(std::int16_t planeKind, bool showing, tb::Str255& first, tb::Str255& second,
                       tb::Str255& third) {
  Reorder(planeKind, showing, first, second, third);
}

// The edit flags have to move exactly as their texts do, or a flag would end up beside another
// field's coordinate.
void ReorderPlaneFlags(std::int16_t planeKind, bool showing, bool& first, bool& second,
                       bool& third) {
  Reorder(planeKind, showing, first, second, third);
}

TElementXYZView::~TElementXYZView() {
  // Releasing the page lets the top element of the pop-up's item go.
  if (CurrentPropertiesDocument()) {
    if (auto* popUp = dynamic_cast<TSelectedElmtsTESPopUp*>(FindSubviewById(kPopupId))) {
      tb::Handle t;
      popUp->CurrentElement(&t);
      if (t) LeaveTop(t);
    }
  }
}

// Without a layout the read-out falls back to 2 decimals, unit system 1 and angle style 0. The
// display mode comes from the page in both cases.
TLayOut::ReadoutSettings TElementXYZView::Readout() const {
  TLayOut* l = Layout();
  TLayOut::ReadoutSettings s{2, 1, 0, DisplayModeNow()};
  if (l) {
    s.decimals = l->decimals;
    s.unitSystem = l->unitSystem;
    s.angleStyle = l->angleStyle;
  }
  return s;
}

// With 5 points and the order inverted, shown point 2 is element vertex 4, and the same sum turns
// 4 back into 2. Without an element the result is 0, which the range checks on the vertex index
// reject.
std::int16_t TElementXYZView::DisplayToElementIndex(std::int16_t n) const {
  if (!element) return 0;
  return inverted ? static_cast<std::int16_t>(pointCount - n + 1) : n;
}

// Texts are counted from 0: point 1 asks for text 0, or, inverted with four dimensions, for text
// 3. A kind that is not a dimension tool gives 0.
std::int16_t TElementXYZView::DimensionTextIndex() const {
  auto* dim = dynamic_cast<TDimmTool*>(kind);
  if (!dim) return 0;
  const std::int16_t count = dim->DimensionCount(element);
  return inverted ? static_cast<std::int16_t>(count - pointNumber)
                  : static_cast<std::int16_t>(pointNumber - 1);
}

// Ends the edit that LoadSelection started on a top element. An element that is not in the current
// space's list is left alone.
void TElementXYZView::LeaveTop(tb::Handle oldTop) {
  TLayerHandler* space = Space();
  TLayerG* list = space ? space->CurrentList() : nullptr;
  std::int32_t index = 0;
  if (!space || !list || !list->ObjectListIndexOf(oldTop, &index)) return;
  TTool* topKind = ToolOfElement(oldTop);
  if (!topKind) return;
  UpdateArea area;
  UpdateAreaInitForView(area, PlaneKind());
  // Added before and again after the rebuild, so that both the old and the new extent are redrawn.
  UpdateAreaAddElement(area, oldTop);
  // A changed top element rebuilds the copies that depend on it, which ends
  // its edit; an unchanged one only ends the edit.
  if (changed) {
    topKind->RebuildCopies(oldTop, true);
    topKind->ComputeElementBounds(oldTop);
  } else {
    topKind->SetEditState(oldTop, false);
  }
  UpdateAreaAddElement(area, oldTop);
  space->InvalidateArea(area);
}

// Brings the page in line with the pop-up's element and is run again after changes of mode,
// selection or point number. The members element, top and kind must keep their old values until
// the last step, because the steps before it compare them with the new ones. With clear set the
// pop-up is not asked and the page is emptied.
void TElementXYZView::LoadSelection(bool refill, bool clear) {
  // 1. The window's modes and the show-point default.
  if (TPropertiesFloatWindow* w = WindowOf(this)) {
    // The page points at the window's modes instead of copying them, so a choice made on this page
    // changes the window's own settings.
    referenceMode = &w->referenceMode;
    displayMode = &w->displayMode;
  }
  SetCheckById(kShowId, showPoint);
  if (auto* p = ItemAs<fw::TPopup>(kReferenceId); p && p->GetCurrentItem() != ReferenceModeNow())
    p->SetCurrentItem(ReferenceModeNow(), true);
  // Modes count from 0 and pop-up items from 1, so mode 2 is item 3.
  if (auto* p = ItemAs<fw::TPopup>(kModeId); p && p->GetCurrentItem() != DisplayModeNow() + 1)
    p->SetCurrentItem(static_cast<std::int16_t>(DisplayModeNow() + 1), true);
  // 2. The element.
  tb::Handle newTop;
  tb::Handle e = clear ? tb::kNoHandle : ElementFromPopup(&newTop, refill, true);
  if (clear) newTop = tb::kNoHandle;
  // 3. The fields take input only with an element.
  for (fw::IDType id : {kEditIds[0], kEditIds[1], kEditIds[2], kPointId})
    if (fw::TView* v = FindSubviewById(id)) v->DimState(!e, true);
  // 4. The old top element is let go; what changed of it was rebuilt.
  if (top && top != newTop) {
    if (CurrentPropertiesDocument()) LeaveTop(top);
    // The flag belonged to the element just left; kept, it would make the next LeaveTop rebuild an
    // element that was not edited.
    changed = false;
  }
  // 5. The new one.
  TTool* newKind = e ? ToolOfElement(e) : nullptr;
  if (e && newKind) {
    pointCount = newKind->VertexCount(e);
    // A different element starts at point 2, the first with a previous vertex to be relative to,
    // unless its kind has just one point. The same element keeps its number, which lets the arrow
    // buttons change pointNumber and then call this method.
    if (e != element) pointNumber = newKind->MaxPoints() == 1 ? 1 : 2;
    // Entering a new top element starts its edit.
    if (newTop && newTop != top) {
      if (TTool* topKind = ToolOfElement(newTop)) {
        TLayerHandler* space = Space();
        UpdateArea area;
        UpdateAreaInitForView(area, PlaneKind());
        // This is ended by LeaveTop. A reload with the same top element does not come here, so its
        // edit simply goes on.
        topKind->SetEditState(newTop, true);
        topKind->ComputeElementBounds(newTop);
        UpdateAreaAddElement(area, newTop);
        if (space) space->InvalidateArea(area);
      }
    }
  } else {
    pointNumber = 0;
    pointCount = 0;
  }
  // 6. The kind's parameter view.
  if (newKind != kind && FindSubviewById(kUtilId)) ExchangeParameterView(newKind);
  // 7.
  element = e;
  // The top element is held only together with an element of its own.
  top = e ? newTop : tb::kNoHandle;
  kind = newKind;
  // The controls come first: for a solid, UpdateControls may put the display mode back to 0, and
  // ShowValues formats with that mode.
  UpdateControls();
  ShowValues();
}

void TElementXYZView::UpdateControls() {
  if (!element || !kind) {
    SetTextById(kCountId, tb::Str255(""));
    return;
  }
  if (auto* p = ItemAs<fw::TPopup>(kReferenceId)) {
    // Point 1 has no previous vertex, so the pop-up shows absolute and is dimmed. The window's
    // reference mode is not written, so a relative choice comes back at point 2.
    if (pointNumber == 1) {
      p->SetCurrentItem(1, true);
      p->DimState(true, true);
    } else {
      p->SetCurrentItem(ReferenceModeNow() == 1 ? 1 : 2, true);
      p->DimState(false, true);
    }
  }
  const bool solid = kind->IsSolid3D();
  if (auto* p = ItemAs<fw::TPopup>(kModeId)) {
    p->EnableItem(3, !solid);
    // Item 3, mode 2, is not offered for solids. A solid loaded while that mode is on switches the
    // window's setting to mode 0.
    if (solid && displayMode && *displayMode == 2) {
      *displayMode = 0;
      p->SetCurrentItem(1, true);
    }
  }
  tb::Str15 letters[3];
  if (TLayOut* l = Layout()) l->CoordinateFieldLetters(DisplayModeNow(), letters);
  for (int i = 0; i < 3; ++i) {
    std::string label = letters[i].Str();
    if (ReferenceModeNow() == 2 && pointNumber > 1) label.insert(label.begin(), kIncrementSign);
    // The third field of a linear dimension holds the dimension's text and not a coordinate, so
    // its label is replaced as a whole, increment sign included.
    if (i == 2 && kind->IsLinearDimension()) {
      tb::Str255 t;
      tb::GetIndString(t, 160, 10);
      label = t.Str();
    }
    SetFieldTextById(kLabelIds[i], tb::Str255(label));
  }
  // A multi-copy top element shows 0 points, in keeping with ShowValues, which leaves its point
  // and coordinate fields empty.
  SetTextById(kCountId, tb::Str255(std::to_string(IsMultiCopyElement(top) ? 0 : pointCount)));
}

void TElementXYZView::ShowValues() {
  const bool solid = kind && kind->IsSolid3D();
  const bool dimension = kind && kind->IsLinearDimension();
  // Plain plane elements have two coordinates; the third field serves the z of a solid or the text
  // of a linear dimension.
  SetShownById(kEditIds[2], solid || dimension);
  SetShownById(kLabelIds[2], solid || dimension);
  TLayerHandler* space = Space();
  if (!element || !kind || IsMultiCopyElement(top)) {
    SetTextById(kNameId, tb::Str255(element ? NameOf(element) : " "));
    for (fw::IDType id : {kEditIds[0], kEditIds[1], kEditIds[2]})
      SetOriginalTextById(id, tb::Str255(""));
    SetTextById(kPointId, tb::Str255(""));
    for (fw::IDType id : {fw::MakeID("Peri"), fw::MakeID("Area"), fw::MakeID("Volu")})
      SetTextById(id, tb::Str255(" "));
    // Takes away the mark of the vertex shown before, which would otherwise stay in the drawing.
    if (space) space->ClearFeedback2D();
    return;
  }
  SetTextById(kNameId, tb::Str255(NameOf(element)));
  SetTextById(kPointId, tb::Str255(std::to_string(pointNumber)));
  TLayOut* l = Layout();
  const std::int16_t i = DisplayToElementIndex(pointNumber);
  // Point 1 is shown as absolute even while the window's mode is relative.
  const bool relative = ReferenceModeNow() == 2 && pointNumber > 1;
  if (l && i >= 1 && i <= pointCount) {
    tb::Str255 texts[3];
    if (solid) {
      Coord3 v, previous;
      MeshVertexAt(element, i, v);
      const Coord3* reference = nullptr;
      if (relative) {
        // Previous means previous in the shown order. With 5 points inverted, shown point 3 is
        // vertex 3 and its predecessor, shown point 2, is vertex 4.
        MeshVertexAt(element, DisplayToElementIndex(static_cast<std::int16_t>(pointNumber - 1)),
                     previous);
        reference = &previous;
      }
      l->FormatCoordinateTexts3DWith(Readout(), reference, v, texts);
      // The fields follow the plane's axis order in mode 0 alone. ApplyEdits undoes the exchange
      // under the same condition, so the two must change together.
      if (DisplayModeNow() == 0) ReorderPlaneTexts(PlaneKind(), true, texts[0], texts[1], texts[2]);
      if (showPoint && space)
        space->SetFeedbackRect2D(PlaneOf(reference ? *reference : Origin3D()), PlaneOf(v));
    } else {
      const RealPair v = Vertex2D(*kind, element, i);
      RealPair previous, before;
      if (relative) {
        previous = Vertex2D(*kind, element,
                            DisplayToElementIndex(static_cast<std::int16_t>(pointNumber - 1)));
        // Relative read-out takes the two points before the shown one: point 4 uses points 3 and
        // 2. Point 2 has just one, so the origin takes the place of the other.
        before = pointNumber == 2
                     ? OriginInPlane()
                     : Vertex2D(*kind, element,
                                DisplayToElementIndex(static_cast<std::int16_t>(pointNumber - 2)));
        l->FormatCoordinateTexts2DWith(Readout(), &before, &previous, v, texts[0], texts[1]);
      } else {
        l->FormatCoordinateTexts2DWith(Readout(), nullptr, nullptr, v, texts[0], texts[1]);
      }
      // The feedback rectangle runs from the point the read-out refers to, the previous vertex or
      // the origin, to the vertex itself.
      if (showPoint && space) space->SetFeedbackRect2D(relative ? previous : OriginInPlane(), v);
    }
    if (dimension)
      if (auto* dim = dynamic_cast<TDimmTool*>(kind))
        dim->GetDimensionText(element, DimensionTextIndex(), texts[2]);
    for (int k = 0; k < 3; ++k) SetOriginalTextById(kEditIds[k], texts[k]);
  }
  TPropertiesFloatWindow* w = WindowOf(this);
  // The measures are worked out only while the window is expanded, which is why the size arrow's
  // event calls ShowValues.
  if (w && w->expanded && l) {
    double length = 0, area = 0, volume = 0;
    kind->MeasureElement(element, true, length, true, area, volume);
    tb::Str255 t;
    l->FormatLength(length, t);
    SetTextById(fw::MakeID("Peri"), t);
    l->FormatAreaOrVolume(area, 2, t);
    SetTextById(fw::MakeID("Area"), t);
    l->FormatAreaOrVolume(volume, 3, t);
    SetTextById(fw::MakeID("Volu"), t);
  }
}

// Writes the typed fields into the element in a fixed order: the point number, which decides the
// vertex meant, then the name, then the coordinates. After that come the dependent copies, the
// bounds and the redraw. An unreadable coordinate ends the method early, with the vertex
// unchanged.
void TElementXYZView::ApplyEdits() {
  TLayerHandler* space = Space();
  TLayOut* l = Layout();
  if (!element || !kind || !space || !l) return;
  UpdateArea area;
  UpdateAreaInitForView(area, PlaneKind());
  // The point number, clamped to the vertices.
  std::int32_t n = GetNumberById(kPointId);
  if (n < 1 || n > pointCount) {
    // With 5 vertices, 9 becomes 5 and 0 becomes 1. The inner max keeps the upper limit at 1 or
    // more when there are no vertices, since std::clamp needs limits in order.
    n = std::clamp<std::int32_t>(n, 1, std::max<std::int32_t>(pointCount, 1));
    SetTextById(kPointId, tb::Str255(std::to_string(n)));
  }
  if (n != pointNumber) {
    pointNumber = static_cast<std::int16_t>(n);
    // The reload fills the fields from the newly chosen vertex, so the texts read further down
    // belong to that vertex. It may also leave the page without an element, hence the test after
    // it.
    LoadSelection(false, false);
    if (!element || !kind) return;
  }
  // Takes in the extent before the edit; the second call near the end adds the new one.
  UpdateAreaAddElement(area, top);
  if (auto* p = ItemAs<fw::TPopup>(kReferenceId); p && pointNumber > 1)
    p->SetCurrentItem(ReferenceModeNow(), true);
  // The name.
  tb::Str255 name;
  GetTextById(kNameId, name);
  // Cut to the stored length before comparing. The pop-up's entry is renamed only if the kind
  // accepts the name.
  const std::string cut = name.Str().substr(0, 31);
  if (cut != NameOf(element) && kind->SetElementName(element, tb::Str255(cut)))
    RenameInPopup(tb::Str255(cut));
  // The coordinates.
  tb::Str255 texts[3];
  bool edited[3];
  for (int k = 0; k < 3; ++k) edited[k] = GetTextAndChangedById(kEditIds[k], texts[k]);
  changed = changed || edited[0] || edited[1] || edited[2];
  const bool solid = kind->IsSolid3D();
  const bool dimension = kind->IsLinearDimension();
  if (changed) {
    const std::int32_t mode = DisplayModeNow();
    if (mode != 0 && mode != 4) {
      // The fields of these modes depend on each other.
      edited[0] = edited[1] = true;
      edited[2] = edited[2] || solid;
    }
    // A text that cannot be read as a length keeps the vertex: the field
    // shows the validation message and the stored value stays.
    const int coordinateFields = solid ? 3 : 2;
    // The third field is checked for solids only, because a dimension's text may be free of
    // digits.
    for (int k = 0; k < coordinateFields; ++k) {
      if (edited[k] && !Readable(texts[k])) {
        if (auto* field = ItemAs<fw::TEditText>(kEditIds[k]))
          fw::ShowValidationAlert(*field, fw::kNotANumber);
        // No coordinate has reached the element, so nothing needs a rebuild; ShowValues puts the
        // stored values back into the fields.
        changed = false;
        ShowValues();
        return;
      }
    }
    const std::int16_t i = DisplayToElementIndex(pointNumber);
    const bool relative = ReferenceModeNow() == 2 && pointNumber > 1;
    if (!solid) {
      RealPair previous, before, point;
      if (relative) {
        previous = Vertex2D(*kind, element,
                            DisplayToElementIndex(static_cast<std::int16_t>(pointNumber - 1)));
        before = pointNumber == 2
                     ? OriginInPlane()
                     : Vertex2D(*kind, element,
                                DisplayToElementIndex(static_cast<std::int16_t>(pointNumber - 2)));
      }
      // Parsing gets the same two earlier points that ShowValues formatted with, so a text is read
      // against the reference it was shown with.
      l->ParseCoordinateTexts2DWith(Readout(), texts[0], texts[1], relative ? &before : nullptr,
                                    relative ? &previous : nullptr, point);
      if (dimension && edited[2])
        if (auto* dim = dynamic_cast<TDimmTool*>(kind))
          dim->SetDimensionText(element, DimensionTextIndex(), texts[2]);
      if (i >= 1 && i <= pointCount) {
        double v[2];
        // Reads the stored vertex first, so that in modes 0 and 4 a coordinate not written below
        // keeps its value.
        kind->GetVertex(element, i, v);
        // The first text gives the mode's first coordinate, the second its
        // second.
        if (edited[0]) v[1] = point.second;
        if (edited[1]) v[0] = point.first;
        if (mode != 0 && mode != 4) {
          v[0] = point.first;
          v[1] = point.second;
        }
        kind->SetVertex(element, i, v);
      }
    } else if (i >= 1 && i <= pointCount) {
      Coord3 previous, point, vertex;
      if (relative)
        MeshVertexAt(element, DisplayToElementIndex(static_cast<std::int16_t>(pointNumber - 1)),
                     previous);
      if (DisplayModeNow() == 0) {
        // Back to x, y, z before parsing, flags included. In plane kind 5 the first field is y, so
        // an edit there alone moves its flag from place 0 to place 1.
        ReorderPlaneTexts(PlaneKind(), false, texts[0], texts[1], texts[2]);
        ReorderPlaneFlags(PlaneKind(), false, edited[0], edited[1], edited[2]);
      }
      l->ParseCoordinateTexts3DWith(Readout(), texts, relative ? &previous : nullptr, point);
      MeshVertexAt(element, i, vertex);
      // Kept in case the user declines to let the element leave the clip box.
      const Coord3 old = vertex;
      // Unedited coordinates keep their stored value instead of being replaced by one read from a
      // rounded text.
      for (int k = 0; k < 3; ++k)
        if (edited[k]) vertex[k] = point[k];
      SetMeshVertex(element, i, vertex);
      // A clip-marked element that the edit takes out of its space's clip
      // box would vanish from the view: the user confirms, or the vertex
      // goes back.
      ElementRecord* e = ElementHeader(element);
      if (e && e->clipMark == 1) {
        // Computed before the clip test, so that the bounds match the moved vertex. Answer 2
        // restores the old vertex, whose bounds are computed again further down; another answer
        // clears the clip mark.
        kind->ComputeElementBounds(element);
        if (!IsElementInClipBox(element)) {
          tb::Str255 message;
          tb::GetIndString(message, kMessageListId, kLeavesClipBoxMessage);
          if (AlertButtonsOneFour(message) == 2)
            SetMeshVertex(element, i, old);
          else
            ElementHeader(element)->clipMark = 0;
        }
      }
    }
    if (top && top != element)
      if (TTool* topKind = ToolOfElement(top)) {
        // The element is part of another top element, whose copies depend on it. Rebuilding them
        // ends the top element's edit, so the edit is started again while the page still holds it.
        topKind->RebuildCopies(top, true);
        topKind->SetEditState(top, true);
        topKind->ComputeElementBounds(top);
      }
    // The rebuild is done, so LeaveTop will later just end the edit.
    changed = false;
  }
  if (kind->IsLibraryInstance()) kind->RebuildInstanceFromDefinition(element);
  // The bounds must be current before the area takes the top element a second time, or the redraw
  // would miss the new extent.
  kind->ComputeElementBounds(element);
  if (top && top != element)
    if (TTool* topKind = ToolOfElement(top)) topKind->ComputeElementBounds(top);
  UpdateAreaAddElement(area, top);
  space->InvalidateArea(area);
  // The edit does not go through a command, so the document's change count is raised here
  // directly.
  if (TMainDocument* d = CurrentPropertiesDocument()) d->SetChangeCount(d->GetChangeCount() + 1);
}

// The page-wide controls and selection events come first and work without an element. The point,
// apply and revert controls are reached only when there is one.
void TElementXYZView::RespondToEvent(fw::EventNumber eventNumber, fw::TEventHandler* source,
                                     const tb::EventRecord* event) {
  TPropertiesFloatView::RespondToEvent(eventNumber, source, event);
  if (IsSkippedDialogEvent(eventNumber)) return;
  auto* view = dynamic_cast<fw::TView*>(source);
  const fw::IDType id = view ? view->GetIdentifier() : 0;
  if (id == kSizeArrowId) {
    ShowValues();
  } else if (id == kReferenceId) {
    auto* p = dynamic_cast<fw::TPopup*>(view);
    // Item 1 is absolute; a different item is stored as 2. The pointer is null until LoadSelection
    // has found the window.
    if (referenceMode && p) *referenceMode = p->GetCurrentItem() == 1 ? 1 : 2;
    LoadSelection(false, false);
  } else if (id == kShowId) {
    showPoint = GetCheckById(kShowId);
    // The shared default follows the check box as well.
    ShowPointDefault() = showPoint;
    if (element) {
      if (showPoint) {
        ShowValues();
      } else if (TLayerHandler* space = Space()) {
        space->ClearFeedback2D();
      }
    }
  } else if (eventNumber == 4 || eventNumber == kSelectionChosenEvent) {
    LoadSelection(false, false);
  } else if (id == kModeId) {
    auto* p = dynamic_cast<fw::TPopup*>(view);
    if (displayMode && p) *displayMode = p->GetCurrentItem() - 1;
    LoadSelection(false, false);
  } else if (element) {
    if (id == fw::MakeID("InOr")) {
      // Renumbers the point so that the same vertex stays chosen: of 5 points, shown point 2
      // becomes 4, which the inverted order maps to vertex 2 again. The controls are refreshed
      // too, because the number may now be 1, where the reference pop-up is locked.
      pointNumber = static_cast<std::int16_t>(pointCount - pointNumber + 1);
      inverted = !inverted;
      UpdateControls();
      ShowValues();
    } else if (id == fw::MakeID("DnCr")) {
      // Stops at the last vertex without wrapping round; the opposite button stops at 1 likewise.
      if (pointNumber < pointCount) ++pointNumber;
      LoadSelection(false, false);
    } else if (id == fw::MakeID("UpCr")) {
      if (pointNumber > 1) --pointNumber;
      LoadSelection(false, false);
    } else if (id == fw::MakeID("Appl") || eventNumber == kFieldLeftEvent || eventNumber == 11) {
      ApplyEdits();
      // Shows what the element now holds in the drawing's own format, also after ApplyEdits has
      // returned early.
      ShowValues();
    } else if (id == fw::MakeID("Reve")) {
      // Typed texts not yet applied are dropped by showing the stored values again.
      ShowValues();
    }
  }
}
