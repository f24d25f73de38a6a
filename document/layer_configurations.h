// Layer configurations: named sets of layer states (visible, locked), each
// with its own current layer and stacking order, kept by every element list
// beside its 256 layers and stored with it in the block 'LG02'.
#pragma once

#include <cstdint>

#include "platform/framework/dynamic_array.h"
#include "platform/framework/list.h"
#include "platform/framework/object.h"
#include "platform/text/pstring.h"

class TLayerG;

// Layer numbers in display order; position 1 is the top of the stack.
class TLayerOrderList : public fw::TLongintList {
  ORB_FW_DECLARE_CLASS(TLayerOrderList)

 public:
  TLayerOrderList() = default;
  TLayerOrderList(const TLayerOrderList&) = default;

  virtual std::int32_t LayerAt(fw::ArrayIndex position) const;
  // The layer's position, 0 when absent.
  virtual fw::ArrayIndex PositionOf(std::int32_t layer) const;
  // Exchanges the entry with the one above (up) or below; false at the ends.
  virtual bool MoveUpOrDown(fw::ArrayIndex position, bool up);
  // i32 count, then each layer as i32.
  virtual void Write(std::int16_t file) const;
  // Empties the list and reads it back. Entries whose layer lies outside
  // 0..255 are skipped. Raises failure 1 when the count exceeds the data.
  virtual void Read(std::int16_t file);
};

#pragma pack(push, 2)
struct LayerState {
  std::int16_t layer = 0;
  std::uint8_t visible = 0;
  std::uint8_t locked = 0;
};
#pragma pack(pop)
static_assert(sizeof(LayerState) == 4);

// One state per known layer, in the order the states were added.
class TLayerStateList : public fw::TSortedDynamicArray {
  ORB_FW_DECLARE_CLASS(TLayerStateList)

 public:
  TLayerStateList();
  TLayerStateList(const TLayerStateList&) = default;

  virtual void GetStateAt(fw::ArrayIndex index, LayerState& out) const;
  virtual void DeleteStateAt(fw::ArrayIndex index);
  virtual void Write(std::int16_t file) const;
  // Appends the stored states; those whose layer lies outside 0..255 are
  // skipped. Raises failure 1 when the count exceeds the data.
  virtual void Read(std::int16_t file);

  void AppendState(std::int16_t layer, std::uint8_t visible, std::uint8_t locked);
  // The 1-based index of the layer's state, 0 when absent.
  fw::ArrayIndex FindState(std::int16_t layer) const;
  void ReplaceStateAt(fw::ArrayIndex index, std::int16_t layer, std::uint8_t visible,
                      std::uint8_t locked);
};

class TLayerConfig : public fw::TObject {
  ORB_FW_DECLARE_CLASS(TLayerConfig)

 public:
  TLayerConfig();
  TLayerConfig(const tb::Str255& name, TLayerG* owner);
  // A copy with its own copies of both lists.
  TLayerConfig(const TLayerConfig& other);
  TLayerConfig& operator=(const TLayerConfig&) = delete;
  ~TLayerConfig() override;

  TLayerConfig* Duplicate() const { return new TLayerConfig(*this); }

  fw::ArrayIndex StateCount() const;
  bool IsFirstOfList() const;
  fw::ArrayIndex IndexInList() const;
  // Stores the current layer; for a layer it knows, copies the owner's
  // present flags of that layer into its state.
  void SetCurrentLayer(std::int16_t layer);
  void SetLayerState(std::int16_t layer, std::uint8_t visible, std::uint8_t locked,
                     bool makeCurrent);
  bool UpdateLayerState(std::int16_t layer, std::uint8_t visible, std::uint8_t locked);
  bool RemoveLayer(std::int16_t layer);
  bool KnowsLayer(std::int16_t layer) const;
  void GetStateAt(fw::ArrayIndex index, LayerState& out) const;
  // Re-derives the order from the owner's master order (not for the
  // configuration that owns the master order).
  void RebuildOrder();
  void Write(std::int16_t file) const;
  // Reads the fields in the stored order. Raises failure 1 for damaged data.
  void Read(std::int16_t file, std::uint32_t tag);

  // Replaces the order list (the first configuration takes the master
  // order); the old one is freed.
  void ReplaceOrder(TLayerOrderList* order);

  tb::Str31 name;
  std::int16_t currentLayer = -1;
  TLayerStateList* states = nullptr;  // owned
  TLayerOrderList* order = nullptr;   // owned
  TLayerG* owner = nullptr;           // not owned
};

// The configurations of one element list, numbered from 1; owns them.
class TLayerConfigList : public fw::TList {
  ORB_FW_DECLARE_CLASS(TLayerConfigList)

 public:
  TLayerConfigList() : fw::TList(true) {}
  TLayerConfigList(const TLayerConfigList&) = delete;

  TLayerConfig* ConfigAt(fw::ArrayIndex index) const { return AtAs<TLayerConfig>(index); }
  // The first configuration whose name equals the text, letter case
  // ignored; 0 when none.
  fw::ArrayIndex FindByName(const tb::Str255& name) const;
  fw::ArrayIndex Count() const { return GetSize(); }
  fw::ArrayIndex IndexOf(const TLayerConfig* config) const { return GetIdentityIndex(config); }
  void Write(std::int16_t file) const;
  // Only a block tagged 'LG02' carries configurations. A stored count of 0
  // keeps the list as it is. Reads every stored configuration first and
  // replaces the list's entries only when all of them were read, so that a
  // damaged block leaves the list unchanged (failure 1).
  void Read(std::int16_t file, TLayerG* owner, std::uint32_t tag);
};
