// What lists and dynamic arrays share: a 1-based element count and the
// iterators that walk them. An iterator stays on its element when elements
// before it are inserted or removed, and a removal of its current element
// leaves it so that the next step yields the element after it.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/framework/object.h"

namespace fw {

using ArrayIndex = std::int32_t;
inline constexpr ArrayIndex kEmptyIndex = 0;

class CollectionIterator;

class TCollection : public TObject {
  ORB_FW_DECLARE_CLASS(TCollection)
 public:
  TCollection() = default;
  TCollection(const TCollection& other) : TObject(other), size_(other.size_) {}
  ~TCollection() override;

  ArrayIndex GetSize() const { return size_; }
  bool IsEmpty() const { return size_ == 0; }

 protected:
  // Subclasses report every change of the element sequence here so that the
  // running iterators keep their places.
  void NoteInserted(ArrayIndex index, ArrayIndex count);
  void NoteDeleted(ArrayIndex index, ArrayIndex count);
  // Raises -50 unless 1 <= index <= size.
  void CheckIndex(ArrayIndex index) const;

  ArrayIndex size_ = 0;

 private:
  friend class CollectionIterator;
  std::vector<CollectionIterator*> iterators_;
};

// Walks a collection forward (or backward) by index.
class CollectionIterator {
 public:
  explicit CollectionIterator(TCollection* collection, bool backward = false);
  ~CollectionIterator();
  CollectionIterator(const CollectionIterator&) = delete;
  CollectionIterator& operator=(const CollectionIterator&) = delete;

  // Moves to the next element; false when there is none.
  bool Next();
  // The index of the current element (0 before the first step or when the
  // current element was removed and no step followed).
  ArrayIndex CurrentIndex() const { return removed_ ? kEmptyIndex : current_; }

 private:
  friend class TCollection;
  void Inserted(ArrayIndex index, ArrayIndex count);
  void Deleted(ArrayIndex index, ArrayIndex count);
  void Detach() { collection_ = nullptr; }

  TCollection* collection_;
  bool backward_;
  ArrayIndex current_;
  bool removed_ = false;
};

}  // namespace fw
