/*
 * Turns binary templates into view trees and behaviour lists, and writes behaviour records back
 * out. A 'View' resource is copied to bytes, ReadView builds the tree record by record, and only
 * then are the document, the superview and the last setup step applied. A record names its class
 * or relies on a signature registered beforehand, and the template scale applies only to views
 * built after it is set. When reading fails, what was built so far is freed and the failure passed
 * on, so callers get a complete result or none.
 */
#include "platform/framework/view_server.h"

#include "platform/framework/screen_scale.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "platform/failures/failures.h"
#include "platform/framework/adorner.h"
#include "platform/framework/behavior.h"
#include "platform/framework/cmd_key_behaviors.h"
#include "platform/framework/control.h"
#include "platform/framework/control_popup.h"
#include "platform/framework/control_slider.h"
#include "platform/framework/control_text.h"
#include "platform/framework/dialog.h"
#include "platform/framework/document.h"
#include "platform/framework/grid.h"
#include "platform/framework/handler_behavior.h"
#include "platform/framework/scroller.h"
#include "platform/framework/template_reader.h"
#include "platform/framework/window.h"
#include "platform/memory/memory.h"
#include "platform/resources/resource_manager.h"

namespace fw {

namespace {

// The template scale as a fraction, 1/1 until SetTemplateScale changes it. The denominator stays
// positive, so Scaled can divide by it.
std::int32_t gScaleNum = 1;
std::int32_t gScaleDen = 1;

VCoordinate Scaled(std::int16_t c) {
  // The product is formed in 64 bits so that it cannot overflow before the division, which drops
  // the fraction toward zero: at 3/2, 5 becomes 7 and -5 becomes -7.
  return static_cast<VCoordinate>(static_cast<std::int64_t>(c) * gScaleNum / gScaleDen);
}

// Reads one view record and its subviews. The new view is in `superView`
// before its subviews are read, so that freeing the root frees all that was
// built.
std::map<IDType, std::string>& BehaviorSignatures() {
  // Being local to the function, the table is built on first use, so signatures can be registered
  // even during static initialization.
  static std::map<IDType, std::string> signatures;
  return signatures;
}

// The class of a record: its name, or for a record without one the class
// registered for its signature.
std::string RecordClassName(TemplateReader& r, const std::string& className,
                            std::uint32_t signature) {
  // A name in the record wins over its signature, which is looked up only when the name is empty.
  if (!className.empty()) return className;
  auto it = BehaviorSignatures().find(signature);
  if (it == BehaviorSignatures().end()) r.BadField("class of a record without a class name");
  return it->second;
}

// Makes the behaviour of one record and reads its fields; the behaviour
// belongs to nothing yet.
TBehavior* MakeBehavior(const std::string& className, std::uint32_t identifier,
                        std::span<const std::uint8_t> fields) {
  auto* behavior = static_cast<TBehavior*>(NewObjectByClassName(className, "TBehavior"));
  // Nothing else holds the behaviour yet, so a failure while reading its fields has to free it
  // here.
  try {
    behavior->IBehavior(identifier);
    TemplateReader fieldReader(fields, className);
    behavior->ReadFields(fieldReader);
    if (!fieldReader.AtEnd()) fieldReader.BadField("length of the fields");
  } catch (...) {
    behavior->Free();
    throw;
  }
  return behavior;
}

TView* ReadView(TemplateReader& r, TView* superView, int depth) {
  // The root has depth 0, so 65 levels are accepted. The limit keeps damaged data from exhausting
  // the stack through recursion.
  if (depth > 64) r.BadField("subview nesting");
  const std::string recordName = r.PString();
  r.Align2();
  const std::uint32_t signature = r.U32();
  const std::uint32_t identifier = r.U32();
  // Each declarator is evaluated in full before the next, so the four reads follow the order of
  // the record.
  const std::int16_t top = r.I16(), left = r.I16(), bottom = r.I16(), right = r.I16();
  const std::int32_t userValue = r.I32();
  const std::uint16_t fieldLength = r.U16();
  const std::span<const std::uint8_t> fields = r.Bytes(fieldLength);
  r.Align2();
  const std::string className = RecordClassName(r, recordName, signature);

  // A behaviour record attaches a behaviour to the view it lies in; it has
  // no extent and no subviews.
  if (IsClassDescendantOf(className, "TBehavior")) {
    if (!superView) r.BadField("behaviour " + className + " at the root");
    TBehavior* behavior = MakeBehavior(className, identifier, fields);
    // The behaviour is attached before the subview count is checked, so a bad count does not leave
    // it without a holder.
    superView->AddBehavior(behavior);
    if (r.I16() != 0) r.BadField("subview count of " + className);
    // The caller's loop ignores the result, so null simply means that no view was added.
    return nullptr;
  }
  // A view without area cannot be shown (a window of no width fails to
  // open): an empty extent is a damaged template.
  if (bottom <= top || right <= left) r.BadField("extent of " + className);

  TObject* object = NewObjectByClassName(className, "TView");
  auto* view = dynamic_cast<TView*>(object);
  if (!view) {
    // The object is of the wrong kind and belongs to nothing, so it is freed before the failure is
    // raised.
    FreeIfObject(object);
    tb::Failure(tb::kUnknownClassErr, 0, className);
  }
  try {
    // The identity and geometry are set before ReadFields, so a class can rely on them while
    // reading its own fields.
    view->SetSignature(signature);
    view->SetIdentifier(identifier);
    view->SetUserValue(userValue);
    // Location and size grow by the view scale factor each on its own, so
    // that dialogs keep their proportions on screens above 96 dpi.
    view->IView(nullptr, VPoint{ScaleByViewFactor(Scaled(top)), ScaleByViewFactor(Scaled(left))},
                VPoint{ScaleByViewFactor(Scaled(bottom) - Scaled(top)),
                       ScaleByViewFactor(Scaled(right) - Scaled(left))});
    TemplateReader fieldReader(fields, className);
    view->ReadFields(fieldReader);
    // The fields have a reader of their own, so bytes the class left unread show up here and not
    // as a misread next record.
    if (!fieldReader.AtEnd()) fieldReader.BadField("length of the fields");
    // Attaching comes last in this block: up to here the handler below frees the view alone, and
    // from here on it goes with its superview.
    if (superView) superView->AddSubView(view);
  } catch (...) {
    view->Free();
    throw;
  }
  try {
    const std::int16_t count = r.I16();
    if (count < 0) r.BadField("subview count of " + className);
    // Behaviour records count here too. Subviews are appended in record order, so a later record
    // lies in front of an earlier one.
    for (std::int16_t i = 0; i < count; ++i) ReadView(r, view, depth + 1);
  } catch (...) {
    // The root frees what was built under it; inner views go with the root.
    if (!superView) view->Free();
    throw;
  }
  return view;
}

}  // namespace

void RegisterViewClasses() {
  // Touching each class record registers the class (and keeps its code in
  // a program linked from the static library).
  static const bool done = [] {
    // Taking the address calls ClassRecord for each class; the loop body has nothing more to do.
    for (const ClassDesc* d : {&TView::ClassRecord(),
                               &TWindow::ClassRecord(),
                               &TFloatWindow::ClassRecord(),
                               &TControl::ClassRecord(),
                               &TButton::ClassRecord(),
                               &TCheckBox::ClassRecord(),
                               &TRadio::ClassRecord(),
                               &TCluster::ClassRecord(),
                               &TStaticText::ClassRecord(),
                               &TPicture::ClassRecord(),
                               &TIcon::ClassRecord(),
                               &TPopup::ClassRecord(),
                               &AGASliderMA::ClassRecord(),
                               &TEditText::ClassRecord(),
                               &TNumberText::ClassRecord(),
                               &TDialogTEView::ClassRecord(),
                               &TScroller::ClassRecord(),
                               &TScrollBar::ClassRecord(),
                               &TScrollerScrollBar::ClassRecord(),
                               &TGridView::ClassRecord(),
                               &TTextGridView::ClassRecord(),
                               &TTextListView::ClassRecord(),
                               &TDialogView::ClassRecord(),
                               &TDialogBehavior::ClassRecord(),
                               &TViewTabber::ClassRecord(),
                               &TAdorner::ClassRecord(),
                               &TEraseAdorner::ClassRecord(),
                               &TWhiteBackgroundAdorner::ClassRecord(),
                               &TFrameAdorner::ClassRecord(),
                               &TRRectAdorner::ClassRecord(),
                               &TDimAdorner::ClassRecord(),
                               &TTracker::ClassRecord(),
                               &TCellSelectCommand::ClassRecord(),
                               &TRowSelectCommand::ClassRecord()}) {
      (void)d;
    }
    RegisterCmdKeyBehaviors();
    RegisterHandlerBehavior();
    return true;
  }();
  (void)done;
}

void SetTemplateScale(std::int32_t num, std::int32_t den) {
  // Zero or negative values are refused before either number changes, so a failed call leaves the
  // old scale in force.
  if (num <= 0 || den <= 0) tb::Failure(tb::kParamErr, 0, "template scale");
  gScaleNum = num;
  gScaleDen = den;
}

TView* CreateViewsFromBytes(std::span<const std::uint8_t> bytes, TView* superView,
                            TDocument* document) {
  // The classes must be registered before ReadView looks them up by name. Repeated calls cost
  // nothing, as the work is done once.
  RegisterViewClasses();
  TemplateReader r(bytes, "view template");
  if (r.U16() != kViewTemplateFormat) r.BadField("template format");
  // The root is read without a superview even when one was given, so that a failing read frees it
  // and the caller's tree stays untouched.
  TView* root = ReadView(r, nullptr, 0);
  if (!root) r.BadField("root view");
  try {
    if (!r.AtEnd()) r.BadField("bytes after the root view");
    auto* window = dynamic_cast<TWindow*>(root);
    if (window && document) window->SetDocument(document);
    // A window stays the root of its own tree and is not put into the given superview.
    if (superView && !window) superView->AddSubView(root);
    // The setup step runs last, when every view can already reach the whole tree, its superview
    // and the document.
    root->FinishTemplateSetup();
  } catch (...) {
    // If the root was already attached, its destructor also takes it out of the superview.
    root->Free();
    throw;
  }
  return root;
}

void RegisterBehaviorSignature(IDType signature, std::string_view className) {
  // Registering a signature again replaces its earlier class.
  BehaviorSignatures()[signature] = std::string(className);
}

std::vector<TBehavior*> CreateBehaviorsFromBytes(std::span<const std::uint8_t> bytes) {
  RegisterViewClasses();
  std::vector<TBehavior*> made;
  try {
    TemplateReader r(bytes, "behaviour list");
    if (r.U16() != kViewTemplateFormat) r.BadField("behaviour list format");
    const std::int16_t count = r.I16();
    if (count < 0) r.BadField("behaviour count");
    // These records are shorter than those in a view template: they have no extent, user value or
    // subview count.
    for (std::int16_t i = 0; i < count; ++i) {
      const std::string recordName = r.PString();
      r.Align2();
      const std::uint32_t signature = r.U32();
      const std::uint32_t identifier = r.U32();
      const std::uint16_t fieldLength = r.U16();
      const std::span<const std::uint8_t> fields = r.Bytes(fieldLength);
      r.Align2();
      made.push_back(MakeBehavior(RecordClassName(r, recordName, signature), identifier, fields));
    }
    if (!r.AtEnd()) r.BadField("bytes after the last behaviour");
  } catch (...) {
    // The list is all or nothing: one bad record frees the behaviours made before it.
    for (TBehavior* b : made) b->Free();
    throw;
  }
  // The behaviours are attached to nothing, so the caller takes them over.
  return made;
}

// Appends one record in the layout that CreateBehaviorsFromBytes reads. The format number and the
// record count in front of the list are left to the caller.
void AppendBehaviorRecord(std::vector<std::uint8_t>& out, const TBehavior& behavior,
                          std::string_view className, IDType signature) {
  const auto put32 = [&](std::uint32_t v) {
    // The high byte goes first: 0x01020304 is written as 01 02 03 04.
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(std::uint8_t(v >> shift));
  };
  const std::size_t start = out.size();
  // The length has one byte, so a name is cut after 255 characters.
  out.push_back(static_cast<std::uint8_t>(std::min<std::size_t>(className.size(), 255)));
  out.insert(out.end(), className.begin(), className.begin() + out[start]);
  // Padding is counted from the start of the record: a four-letter name takes 1 + 4 = 5 bytes and
  // gets one zero byte.
  if ((out.size() - start) % 2) out.push_back(0);
  put32(signature);
  put32(behavior.GetIdentifier());
  std::vector<std::uint8_t> fields;
  behavior.WriteFields(fields);
  // The length field has 16 bits, so 65535 bytes is the most a record can hold.
  if (fields.size() > 0xFFFF) tb::Failure(tb::kParamErr, 0, "behaviour fields too long");
  // High byte first again: 300 bytes are written as 0x01 0x2C.
  out.push_back(std::uint8_t(fields.size() >> 8));
  out.push_back(std::uint8_t(fields.size()));
  out.insert(out.end(), fields.begin(), fields.end());
  if ((out.size() - start) % 2) out.push_back(0);
}

TView* CreateViewsFromTemplate(tb::ResID id, TView* superView, TDocument* document) {
  tb::Handle h = tb::GetResource(kViewResType, id);
  if (!h) tb::Failure(tb::kResNotFound, 0, "'View' " + std::to_string(id));
  const auto* data = static_cast<const std::uint8_t*>(tb::Deref(h));
  // Building works on a copy, so the reader's spans do not depend on the resource's memory block
  // staying in place.
  std::vector<std::uint8_t> copy(data, data + tb::GetHandleSize(h));
  return CreateViewsFromBytes(copy, superView, document);
}

}  // namespace fw
