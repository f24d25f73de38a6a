// The root of the framework's classes: every class has a descriptor in the
// class registry (name, instance size, parent) and can be created by name;
// every object can get a 32-bit id for records, be freed, cloned, and keep a
// list of dependents that hear about its changes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/failures/failures.h"
#include "platform/memory/object_registry.h"

namespace fw {

class TObject;
class TStream;

using ObjectCreator = TObject* (*)();

// One class record of the registry.
struct ClassDesc {
  std::string name;  // as written in the program, e.g. "TDocument"
  std::int32_t instanceSize = 0;
  std::string parentName;  // empty for TObject
  ObjectCreator creator = nullptr;
};

// ---- The class registry ---------------------------------------------------

// Adds (or replaces) a class record. A parent may be registered after its
// children: parents are looked up by name when asked for.
void RegisterClass(const ClassDesc& desc);
// Installs the creation procedure of a registered class (a view creator);
// registers the class with TObject as parent when it is unknown.
void SetClassCreator(std::string_view className, ObjectCreator creator);
// The record of a class (class names compare without regard to letter case),
// or null.
const ClassDesc* FindClassDesc(std::string_view className);
// The record of the class's parent, or null.
const ClassDesc* GetParentClassDesc(const ClassDesc& desc);
// True when `className` is `ancestorName` or one of its descendants.
bool IsClassDescendantOf(std::string_view className, std::string_view ancestorName);
// The class name in capital letters (ASCII), as the registry keys it.
std::string UpperClassName(std::string_view className);
// Creates an object of the named class. Raises -20008 with the class name as
// detail when the class is unknown or has no creation procedure.
TObject* NewObjectByClassName(std::string_view className);
// Creates an object of the named class that must be a `requiredAncestor`;
// raises -20008 otherwise (and frees what was made).
TObject* NewObjectByClassName(std::string_view className, std::string_view requiredAncestor);

// ---- Change notices ---------------------------------------------------------

// The change numbers the framework itself sends.
inline constexpr std::int32_t kChangeNone = 0;
inline constexpr std::int32_t kChangeDocument = 105;  // "the document changed"

// ---- TObject ----------------------------------------------------------------

class TObject {
 public:
  TObject() = default;
  // A clone is a new object: it gets no id and no dependents of the original.
  TObject(const TObject&) {}
  TObject& operator=(const TObject&) { return *this; }
  virtual ~TObject();

  // The class record; every registered class overrides it (ORB_FW_CLASS).
  virtual const ClassDesc& GetClassDesc() const;
  std::string_view GetClassName() const { return GetClassDesc().name; }
  // True when the object's class is the named one or derives from it.
  bool IsMemberClass(std::string_view className) const;

  // The object's id for 4-byte fields of records; registered on first use and
  // forgotten when the object dies.
  tb::ObjectId GetObjectId();

  // Destroys the object.
  virtual void Free();
  void Release() { Free(); }
  // A copy of the object of the same dynamic type. Classes that cannot be
  // copied raise -20008.
  virtual TObject* Clone() const;

  // Streaming of the object's own fields; the base writes and reads nothing.
  virtual void SaveToStream(TStream& stream) const;
  virtual void LoadFromStream(TStream& stream);

  // Dependents: objects told of this object's changes.
  void AddDependent(TObject* dependent);
  void RemoveDependent(TObject* dependent);
  std::size_t DependentCount() const { return dependents_.size(); }
  // Tells every dependent of a change, through DoUpdate.
  virtual void Changed(std::int32_t change, TObject* changedBy);
  // A change of an object this one depends on.
  virtual void DoUpdate(std::int32_t change, TObject* changedObject, TObject* changedBy);
  // How a notice reaches this object: DoUpdate here; an event handler lets
  // its behaviours see it first.
  virtual void ReceiveUpdate(std::int32_t change, TObject* changedObject, TObject* changedBy) {
    DoUpdate(change, changedObject, changedBy);
  }

 private:
  std::vector<TObject*> dependents_;
  std::vector<TObject*> dependees_;  // objects this one depends on
  tb::ObjectId id_ = tb::kNoObject;
};

// Frees an object through its Free operation; null is allowed.
inline void FreeIfObject(TObject* object) {
  if (object) object->Free();
}

// The object of an id when it is a live object of the given class; else null.
template <class T>
T* ResolveObjectId(tb::ObjectId id) {
  return dynamic_cast<T*>(tb::ResolveObjectAs<TObject>(id));
}

namespace detail {
template <class T>
TObject* CreateInstance() {
  if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>) {
    return new T();
  } else {
    return nullptr;
  }
}
template <class T>
TObject* CloneInstance(const T& object) {
  if constexpr (std::is_copy_constructible_v<T> && !std::is_abstract_v<T>) {
    return new T(object);
  } else {
    tb::Failure(tb::kUnknownClassErr, 0, "cannot clone " + std::string(object.GetClassName()));
  }
}
// Registers a class from a static initialiser; answers the record.
const ClassDesc& RegisterStatic(const char* name, std::int32_t size, const char* parent,
                                ObjectCreator creator);
}  // namespace detail

}  // namespace fw

// Inside a class declaration: declares its class record and clone.
#define ORB_FW_DECLARE_CLASS(Class)                     \
 public:                                                \
  static const ::fw::ClassDesc& ClassRecord();          \
  const ::fw::ClassDesc& GetClassDesc() const override; \
  ::fw::TObject* Clone() const override;                \
                                                        \
 private:

// In the class's source file: defines the record (registered by a static
// initialiser, so that creation by name finds it) and the clone.
#define ORB_FW_DEFINE_CLASS(Class, Parent)                                                      \
  const ::fw::ClassDesc& Class::ClassRecord() {                                                 \
    static const ::fw::ClassDesc& desc =                                                        \
        ::fw::detail::RegisterStatic(#Class, static_cast<std::int32_t>(sizeof(Class)), #Parent, \
                                     &::fw::detail::CreateInstance<Class>);                     \
    return desc;                                                                                \
  }                                                                                             \
  const ::fw::ClassDesc& Class::GetClassDesc() const { return ClassRecord(); }                  \
  ::fw::TObject* Class::Clone() const { return ::fw::detail::CloneInstance<Class>(*this); }     \
  [[maybe_unused]] static const ::fw::ClassDesc& orb_fw_registered_##Class = Class::ClassRecord();
