/*
 * Keeps the class registry, keyed by capitalised name, and the base behaviour of objects: ids,
 * cloning, freeing and change notices. Static initialisers pass their descriptors through
 * RegisterStatic to StoreClass; ancestry tests then follow parent names from record to record, and
 * creation by name calls the stored creator. Dependents are linked in both directions, so
 * whichever object dies first can take itself out of the other's list.
 */
#include "platform/framework/object.h"

#include <algorithm>
#include <map>
#include <memory>

namespace fw {
namespace {

// Records live for the whole run and never move, so references to them stay
// valid while classes keep registering.
std::map<std::string, std::unique_ptr<ClassDesc>>& Registry() {
  // Built on the first call, so static initialisers in other source files can register classes
  // whatever order they run in.
  static std::map<std::string, std::unique_ptr<ClassDesc>> registry;
  return registry;
}

ClassDesc& StoreClass(const ClassDesc& desc) {
  auto& slot = Registry()[UpperClassName(desc.name)];
  if (!slot) {
    slot = std::make_unique<ClassDesc>(desc);
  } else {
    // A second registration overwrites the record in place, which keeps references to it valid. If
    // it brings no creator, the one already installed, perhaps by SetClassCreator, is carried
    // over.
    ObjectCreator creator = desc.creator ? desc.creator : slot->creator;
    *slot = desc;
    slot->creator = creator;
  }
  return *slot;
}

// Removing one match is enough, since AddDependent lets no object into a list twice.
void EraseOne(std::vector<TObject*>& list, TObject* object) {
  auto it = std::find(list.begin(), list.end(), object);
  if (it != list.end()) list.erase(it);
}

}  // namespace

std::string UpperClassName(std::string_view className) {
  std::string upper(className);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

void RegisterClass(const ClassDesc& desc) {
  if (desc.name.empty()) tb::Failure(tb::kParamErr, 0, "class without a name");
  StoreClass(desc);
}

void SetClassCreator(std::string_view className, ObjectCreator creator) {
  if (className.empty()) tb::Failure(tb::kParamErr, 0, "class without a name");
  auto& registry = Registry();
  auto it = registry.find(UpperClassName(className));
  if (it == registry.end()) {
    // This provisional record has size 0 and parent TObject until the class itself registers;
    // StoreClass then fills in the real values.
    StoreClass(ClassDesc{std::string(className), 0, "TObject", creator});
  } else {
    it->second->creator = creator;
  }
}

const ClassDesc* FindClassDesc(std::string_view className) {
  auto& registry = Registry();
  auto it = registry.find(UpperClassName(className));
  return it == registry.end() ? nullptr : it->second.get();
}

const ClassDesc* GetParentClassDesc(const ClassDesc& desc) {
  if (desc.parentName.empty()) return nullptr;
  return FindClassDesc(desc.parentName);
}

bool IsClassDescendantOf(std::string_view className, std::string_view ancestorName) {
  const std::string ancestor = UpperClassName(ancestorName);
  std::string current = UpperClassName(className);
  // A damaged registration with a parent loop must not hang the test: the
  // chain can be no longer than the registry.
  for (std::size_t steps = 0; steps <= Registry().size() + 1; ++steps) {
    // The names are compared before the lookup, so a class counts as its own descendant even when
    // it is not registered. TStdPrintHandler tested against TBehavior passes through TPrintHandler
    // and matches on the third pass.
    if (current == ancestor) return true;
    const ClassDesc* desc = FindClassDesc(current);
    if (!desc || desc->parentName.empty()) return false;
    current = UpperClassName(desc->parentName);
  }
  return false;
}

TObject* NewObjectByClassName(std::string_view className) {
  const ClassDesc* desc = FindClassDesc(className);
  // An unknown class, a missing creator and a creator that answers null all lead to the same
  // failure. CreateInstance answers null for abstract classes and those without a default
  // constructor.
  TObject* object = desc && desc->creator ? desc->creator() : nullptr;
  if (!object) tb::Failure(tb::kUnknownClassErr, 0, std::string(className));
  return object;
}

TObject* NewObjectByClassName(std::string_view className, std::string_view requiredAncestor) {
  TObject* object = NewObjectByClassName(className);
  if (!object->IsMemberClass(requiredAncestor)) {
    // Freed before the failure is raised, because the caller never receives the pointer and could
    // not free it.
    object->Free();
    tb::Failure(tb::kUnknownClassErr, 0, std::string(requiredAncestor));
  }
  return object;
}

namespace {
// Classes are known by their plain names: a parent written with its
// namespace ("fw::TBehavior") is registered as "TBehavior".
std::string_view PlainClassName(std::string_view name) {
  const std::size_t colons = name.rfind("::");
  return colons == std::string_view::npos ? name : name.substr(colons + 2);
}
}  // namespace

namespace detail {

const ClassDesc& RegisterStatic(const char* name, std::int32_t size, const char* parent,
                                ObjectCreator creator) {
  return StoreClass(ClassDesc{std::string(PlainClassName(name)), size,
                              std::string(PlainClassName(parent)), creator});
}
}  // namespace detail

// ---- TObject ----------------------------------------------------------------

TObject::~TObject() {
  // Each pass edits the other object's list, not the one being walked; that holds because
  // AddDependent refuses a link from an object to itself. Without this, the others would keep
  // pointers to a dead object.
  for (TObject* dependee : dependees_) EraseOne(dependee->dependents_, this);
  for (TObject* dependent : dependents_) EraseOne(dependent->dependees_, this);
  if (id_ != tb::kNoObject) tb::UnregisterObject(id_);
}

const ClassDesc& TObject::GetClassDesc() const {
  static const ClassDesc& desc =
      detail::RegisterStatic("TObject", sizeof(TObject), "", &detail::CreateInstance<TObject>);
  return desc;
}

bool TObject::IsMemberClass(std::string_view className) const {
  return IsClassDescendantOf(GetClassName(), className);
}

tb::ObjectId TObject::GetObjectId() {
  // Objects that are never asked for an id stay out of the id registry, and the destructor then
  // has nothing to unregister.
  if (id_ == tb::kNoObject) id_ = tb::RegisterObject(this);
  return id_;
}

// The object must come from new, and the caller must not touch it afterwards.
void TObject::Free() { delete this; }

// Makes a plain TObject; classes declared with ORB_FW_DECLARE_CLASS override this to copy their
// own type.
TObject* TObject::Clone() const { return new TObject(*this); }

void TObject::SaveToStream(TStream&) const {}
void TObject::LoadFromStream(TStream&) {}

void TObject::AddDependent(TObject* dependent) {
  if (!dependent || dependent == this) return;
  // A repeated add changes nothing, so a single RemoveDependent undoes any number of adds and a
  // change is told once.
  if (std::find(dependents_.begin(), dependents_.end(), dependent) != dependents_.end()) return;
  dependents_.push_back(dependent);
  dependent->dependees_.push_back(this);
}

void TObject::RemoveDependent(TObject* dependent) {
  auto it = std::find(dependents_.begin(), dependents_.end(), dependent);
  // A pointer that is not in the list, null included, leaves here before it is dereferenced.
  if (it == dependents_.end()) return;
  dependents_.erase(it);
  EraseOne(dependent->dependees_, this);
}

void TObject::Changed(std::int32_t change, TObject* changedBy) {
  // A dependent may remove itself (or others) while it is told: walk a copy
  // and skip those that left meanwhile.
  const std::vector<TObject*> snapshot = dependents_;
  for (TObject* dependent : snapshot) {
    // The live list is searched before the pointer is used, because a dependent deleted during the
    // round has already been taken out by its destructor. Dependents added during the round first
    // hear of the next change.
    if (std::find(dependents_.begin(), dependents_.end(), dependent) == dependents_.end()) continue;
    dependent->ReceiveUpdate(change, this, changedBy);
  }
}

void TObject::DoUpdate(std::int32_t, TObject*, TObject*) {}

// TObject's record exists before any class names it as parent.
[[maybe_unused]] static const ClassDesc& orb_fw_registered_TObject = TObject().GetClassDesc();

}  // namespace fw
