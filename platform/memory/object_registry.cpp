#include "platform/memory/object_registry.h"

#include "platform/memory/object_registry_changes.h"

#include <unordered_map>

namespace tb {

namespace {
struct Registry {
  std::unordered_map<ObjectId, void*> objects;
  std::unordered_map<const void*, ObjectId> ids;
  ObjectId next = 1;
  std::uint64_t unregistered = 0;
};

Registry& TheRegistry() {
  static Registry* r = new Registry;  // lives to the end of the process
  return *r;
}
}  // namespace

ObjectId RegisterObject(void* object) {
  if (!object) return kNoObject;
  Registry& r = TheRegistry();
  if (auto it = r.ids.find(object); it != r.ids.end()) return it->second;
  // Ids are never used twice, so a stale id can never name a newer object.
  ObjectId id = r.next++;
  if (r.next == 0) r.next = 1;
  r.objects[id] = object;
  r.ids[object] = id;
  return id;
}

void UnregisterObject(ObjectId id) {
  Registry& r = TheRegistry();
  auto it = r.objects.find(id);
  if (it == r.objects.end()) return;
  r.ids.erase(it->second);
  r.objects.erase(it);
  ++r.unregistered;
}

std::uint64_t UnregisterCount() { return TheRegistry().unregistered; }

void* ResolveObject(ObjectId id) {
  if (id == kNoObject) return nullptr;
  Registry& r = TheRegistry();
  auto it = r.objects.find(id);
  return it == r.objects.end() ? nullptr : it->second;
}

ObjectId ObjectIdOf(const void* object) {
  Registry& r = TheRegistry();
  auto it = r.ids.find(object);
  return it == r.ids.end() ? kNoObject : it->second;
}

}  // namespace tb
