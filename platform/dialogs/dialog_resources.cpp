/*
 * Turns dialog, alert and item list resources into templates. The Load functions copy a resource's
 * payload and give it to the matching Parse function, which reads the fields in their stored order
 * through a ByteReader set up with the damaged-resource error. The parsers depend on no open
 * resource file, so they also serve bytes that come from elsewhere.
 */
#include "platform/dialogs/dialog_resources.h"

#include "platform/failures/error_codes.h"
#include "platform/failures/failures.h"
#include "platform/memory/memory.h"
#include "platform/resources/resource_manager.h"
#include "platform/text/byte_reader.h"

namespace tb {
namespace {

Rect ReadRect(ByteReader& r) {
  Rect box;
  box.top = r.I16();
  box.left = r.I16();
  box.bottom = r.I16();
  box.right = r.I16();
  return box;
}

// The payload of a resource, copied out so that the block may move.
std::vector<std::uint8_t> LoadPayload(ResType type, ResID id) {
  Handle h = GetResource(type, id);
  if (!h) Failure(kResNotFound, 0, "dialog resource missing");
  auto bytes = Bytes(h);
  return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

}  // namespace

std::vector<DialogItemTemplate> ParseItemList(std::span<const std::uint8_t> bytes) {
  ByteReader r(bytes, kDamagedDialogResource);
  // The list stores its count minus one: a stored 2 means three items, -1 an empty list, and
  // anything lower is refused.
  const int count = r.I16() + 1;
  if (count < 0) Failure(kDamagedDialogResource, 0, "item list count");
  std::vector<DialogItemTemplate> items;
  items.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    DialogItemTemplate item;
    r.Skip(4);  // the handle or procedure placeholder
    item.box = ReadRect(r);
    item.type = r.U8();
    const std::uint8_t length = r.U8();
    auto data = r.Bytes(length);
    // The disable bit is masked off so that 136, a disabled static text, is still seen as 8;
    // item.type itself keeps the bit.
    const int kind = item.type & ~itemDisable;
    if ((kind == iconItem || kind == picItem || kind == ctrlItem + resCtrl) && length >= 2) {
      // The id is big-endian: the bytes 1 and 2 give 258. The length test above guards both reads.
      item.resourceID = static_cast<std::int16_t>((data[0] << 8) | data[1]);
    } else if (kind != userItem) {
      item.text.assign(reinterpret_cast<const char*>(data.data()), data.size());
    }
    // Items start at even offsets, so data of odd length is followed by a padding byte that is not
    // part of its length.
    r.AlignEven();
    items.push_back(std::move(item));
  }
  return items;
}

DialogTemplate ParseDialogTemplate(std::span<const std::uint8_t> bytes) {
  ByteReader r(bytes, kDamagedDialogResource);
  DialogTemplate t;
  t.bounds = ReadRect(r);
  t.procID = r.I16();
  t.visible = r.U8() != 0;
  // Each flag takes the first byte of a two-byte field; the second is passed over.
  r.Skip(1);
  t.goAway = r.U8() != 0;
  r.Skip(1);
  t.refCon = r.I32();
  t.itemsID = r.I16();
  t.title = std::string(r.PString());
  if (r.Position() % 2) {
    if (r.Remaining() >= 1) r.Skip(1);
  }
  // The position is optional: a template that ends after its title keeps 0, which leaves the
  // bounds as stored.
  if (r.Remaining() >= 2) t.position = r.U16();
  return t;
}

AlertTemplate ParseAlertTemplate(std::span<const std::uint8_t> bytes) {
  ByteReader r(bytes, kDamagedDialogResource);
  AlertTemplate t;
  t.bounds = ReadRect(r);
  t.itemsID = r.I16();
  t.stages = r.U16();
  if (r.Remaining() >= 2) t.position = r.U16();
  return t;
}

std::vector<DialogItemTemplate> LoadItemList(ResID id) {
  return ParseItemList(LoadPayload(kItemListResType, id));
}

DialogTemplate LoadDialogTemplate(ResID id) {
  return ParseDialogTemplate(LoadPayload(kDialogResType, id));
}

AlertTemplate LoadAlertTemplate(ResID id) {
  return ParseAlertTemplate(LoadPayload(kAlertResType, id));
}

}  // namespace tb
