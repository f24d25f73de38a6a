// The engine of the element report: the visible elements of the current
// drawing space sorted by a report key (1..17), split into groups of equal
// key, nested level by level, with per-group summaries (count, length,
// area, volume). `TSortedElementsArray` holds element handles in key order;
// `TList_of_SEArray` holds the groups of one level (arrays, or lists of the
// next level) under a title.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "document/element_kind.h"
#include "platform/framework/object.h"
#include "platform/memory/memory.h"
#include "platform/memory/object_registry.h"
#include "ui/dialogs/lists.h"
#include "ui/look/windows.h"

class TMainDocument;
class TList_of_SEArray;

// A summary cell holds at most this many characters.
inline constexpr std::size_t kSummaryCellLength = 15;

class TSortedElementsArray : public fw::TObject {
  ORB_FW_DECLARE_CLASS(TSortedElementsArray)
 public:
  TSortedElementsArray();
  ~TSortedElementsArray() override;
  TSortedElementsArray(const TSortedElementsArray&) = delete;
  TSortedElementsArray& operator=(const TSortedElementsArray&) = delete;

  // -1, 0 or +1 by the array's key.
  virtual std::int16_t CompareElements(tb::Handle a, tb::Handle b) const;
  // Adds the element at its place when the key accepts it.
  virtual void AddElement(tb::Handle element);
  // Sets the key and empties the array (called once on a new array).
  virtual void SetSortKind(std::int32_t kind, const ReportQuery* classKey);
  virtual bool AcceptsElement(tb::Handle element) const;
  virtual std::string GroupTitle() const;
  // Re-sorts by another key; elements it does not accept are dropped.
  virtual void SortBy(std::int32_t kind, const ReportQuery* classKey);
  // 0: the group's own title; n: the title of the list n - 1 steps up.
  virtual std::string LevelTitle(std::int32_t level) const;
  // The groups of equal key, in order, in a new list (the caller owns it).
  virtual TList_of_SEArray* SplitIntoGroups(const std::string& title);
  // Adds the elements to the drawing's selection.
  void SelectAllInDrawing();
  // Appends the group's summary (1 count, 2 length, 3 area, 4 volume),
  // cut to 15 characters, to the column.
  void AppendSummary(std::int16_t summaryKind, std::vector<std::string>& column) const;

  std::int32_t Count() const { return count_; }
  tb::Handle At(std::int32_t i) const;  // 0-based
  // Appends in the given order (the caller keeps the key's order).
  void Append(tb::Handle element);

  std::int32_t kind = 1;
  ReportQuery classKey;
  TList_of_SEArray* owner = nullptr;
  // The drawing the elements are of, or null once it is closed (the report
  // window keeps its arrays beyond the drawing).
  TMainDocument* Document() const;
  void SetDocument(TMainDocument* document);

 private:
  tb::ObjectId documentId_ = tb::kNoObject;
  struct Item {
    tb::Handle element;
    double number = 0;
    std::string text;
    bool hasText = false;
  };
  Item MakeItem(tb::Handle element) const;
  std::int16_t CompareItems(const Item& a, const Item& b) const;
  const Item& ItemAt(std::int32_t i) const;
  void InsertAt(std::int32_t i, Item item);
  void Clear();
  void RebuildIndex();
  // The number of items in the first `blocks` blocks.
  std::int32_t CountBeforeBlock(std::size_t blocks) const;

  // The items in blocks, so that an insertion moves only one block's tail;
  // `index_` (a Fenwick tree over the block sizes) finds item i's block.
  std::vector<std::vector<Item>> blocks_;
  std::vector<std::int32_t> index_;
  std::int32_t count_ = 0;
};

class TList_of_SEArray : public fw::TObject {
  ORB_FW_DECLARE_CLASS(TList_of_SEArray)
 public:
  TList_of_SEArray() = default;
  ~TList_of_SEArray() override;
  TList_of_SEArray(const TList_of_SEArray&) = delete;
  TList_of_SEArray& operator=(const TList_of_SEArray&) = delete;

  // One array of every visible element of the current space (2D list, then
  // 3D list), key 1.
  void BuildFromDocument(TMainDocument& document);
  // Adds one grouping level below every leaf group.
  void GroupBy(std::int32_t kind, const ReportQuery* classKey);
  // The leaf groups in report order.
  void CollectLeafGroups(std::vector<TSortedElementsArray*>& out) const;
  void AddColumnValues(std::int16_t summaryKind, std::vector<std::string>& column) const;
  void RemoveAll();

  TList_of_SEArray* parent = nullptr;
  std::string title;                // up to 63 characters
  std::int32_t content = 0;         // 0 arrays, 1 lists
  std::vector<fw::TObject*> items;  // owned
};

// A list of either the titles of a group list (mode 1) or the names of the
// elements of one array (mode 2).
class TBrowserListView : public T3DTextListView {
  ORB_FW_DECLARE_CLASS(TBrowserListView)
 public:
  ~TBrowserListView() override;
  // Takes the list (owned).
  virtual void ShowGroups(TList_of_SEArray* list);
  // Shows the array (not owned).
  virtual void ShowElements(TSortedElementsArray* array);
  std::string ItemTextAt(std::int32_t item) const override;

  std::int16_t mode = 0;
  TList_of_SEArray* groups = nullptr;
  TSortedElementsArray* elements = nullptr;

 private:
  void SetRows(std::int32_t n, bool redraw);
};

class TBrowserWindow : public T3DWindow {
  ORB_FW_DECLARE_CLASS(TBrowserWindow)
 public:
  void RespondToEvent(fw::EventNumber, fw::TEventHandler*, const tb::EventRecord*) override {}
};
