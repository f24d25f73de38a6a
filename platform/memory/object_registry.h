// Object ids: a 32-bit number that stands for a live object inside a record.
// Records keep object references in 4-byte fields; the id resolves back to the
// object while it lives and to none after it has been unregistered.
#pragma once

#include <cstdint>

namespace tb {

using ObjectId = std::uint32_t;
inline constexpr ObjectId kNoObject = 0;

// Gives the object an id (the same id when it already has one).
ObjectId RegisterObject(void* object);
// Forgets the object; its id resolves to none from now on.
void UnregisterObject(ObjectId id);
// The object of an id, or null for 0, an unknown or a dead id.
void* ResolveObject(ObjectId id);
// The id of a registered object, or 0.
ObjectId ObjectIdOf(const void* object);

template <class T>
T* ResolveObjectAs(ObjectId id) {
  return static_cast<T*>(ResolveObject(id));
}

}  // namespace tb
