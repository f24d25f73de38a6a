// TList: an ordered list of objects, indexed from 1. An owning list frees its
// objects when it is destroyed or told to free them; a plain one only forgets
// them.
#pragma once

#include <vector>

#include "platform/framework/collection.h"

namespace fw {

class TList : public TCollection {
  ORB_FW_DECLARE_CLASS(TList)
 public:
  explicit TList(bool ownsObjects = false) : owns_(ownsObjects) {}
  // A copy holds the same objects and never owns them.
  TList(const TList& other) : TCollection(other), items_(other.items_) {}
  ~TList() override;

  bool OwnsObjects() const { return owns_; }
  void SetOwnsObjects(bool owns) { owns_ = owns; }

  // The object at a 1-based index; raises -50 outside 1..size.
  TObject* At(ArrayIndex index) const;
  void AtPut(ArrayIndex index, TObject* object);
  TObject* First() const { return size_ ? items_.front() : nullptr; }
  TObject* Last() const { return size_ ? items_.back() : nullptr; }

  void InsertFirst(TObject* object) { InsertBefore(1, object); }
  void InsertLast(TObject* object) { InsertBefore(size_ + 1, object); }
  void Insert(TObject* object) { InsertLast(object); }
  // Inserts before the index; size + 1 appends. Raises -50 outside 1..size+1.
  void InsertBefore(ArrayIndex index, TObject* object);

  // The 1-based index of the object, 0 when it is not in the list.
  ArrayIndex GetIdentityIndex(const TObject* object) const;
  bool Contains(const TObject* object) const { return GetIdentityIndex(object) != 0; }

  // Removes without freeing.
  void Delete(TObject* object);
  void AtDelete(ArrayIndex index);
  void DeleteAll();
  // Removes and frees (whether or not the list owns its objects).
  void AtFree(ArrayIndex index);
  void FreeAll();

  template <class T>
  T* AtAs(ArrayIndex index) const {
    return dynamic_cast<T*>(At(index));
  }

 private:
  std::vector<TObject*> items_;
  bool owns_ = false;
};

// Walks a list; survives the removal of the current object.
class TListIterator {
 public:
  explicit TListIterator(TList* list, bool backward = false) : list_(list), it_(list, backward) {}
  // The next object, or null at the end.
  TObject* Next() { return it_.Next() ? list_->At(it_.CurrentIndex()) : nullptr; }
  ArrayIndex CurrentIndex() const { return it_.CurrentIndex(); }

 private:
  TList* list_;
  CollectionIterator it_;
};

// TLongintList: a list of 32-bit values, indexed from 1.
class TLongintList : public TCollection {
  ORB_FW_DECLARE_CLASS(TLongintList)
 public:
  TLongintList() = default;
  TLongintList(const TLongintList& other) : TCollection(other), values_(other.values_) {}

  std::int32_t At(ArrayIndex index) const;
  void AtPut(ArrayIndex index, std::int32_t value);
  void InsertBefore(ArrayIndex index, std::int32_t value);
  void InsertFirst(std::int32_t value) { InsertBefore(1, value); }
  void InsertLast(std::int32_t value) { InsertBefore(size_ + 1, value); }
  // The 1-based index of the first equal value, 0 when absent.
  ArrayIndex GetEqualItemNo(std::int32_t value) const;
  // Removes the first equal value; nothing when absent.
  void Delete(std::int32_t value);
  void AtDelete(ArrayIndex index);
  void DeleteAll();

 private:
  std::vector<std::int32_t> values_;
};

}  // namespace fw
