// What the attribute tables need of a drawing space (its 2D and 3D element
// lists, the symbol and external-reference entries of its drawing) and of
// the element kinds: walks over the elements, the attribute test and
// renumbering of an element, its selected flag, the update area, and the
// class data an element carries. The drawing document implements it over
// its element store; the tables never reach the store any other way.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/memory/memory.h"

struct ElementClassBlock;

// Called for each element; answering true stops the walk.
using ElementVisitor = std::function<bool(tb::Handle element)>;

class TAttributeSpace {
 public:
  virtual ~TAttributeSpace() = default;

  // Every element of the 2D list from the first, then of the 3D list, in
  // their forward order, hidden and locked ones included. Answers true when
  // the visitor stopped the walk.
  virtual bool ForEachElement(const ElementVisitor& visit) = 0;
  // The element of every symbol and external-reference entry of the drawing.
  virtual bool ForEachNamedEntryElement(const ElementVisitor& visit) = 0;
  // The visible and editable elements of the 2D list, then of the 3D list,
  // each list from its last element backwards.
  virtual void ForEachVisibleEditableBackward(const ElementVisitor& visit) = 0;

  // Sets the element's selected flag through its kind and answers the
  // previous value.
  virtual bool SetSelected(tb::Handle element, bool selected) = 0;
  // An update area for the space's view: started, grown by an element's
  // bounds, and invalidated in every window of the drawing.
  virtual void BeginUpdateArea() = 0;
  virtual void AddToUpdateArea(tb::Handle element) = 0;
  virtual void InvalidateUpdateArea() = 0;

  // The element kind's attribute test and replacement: code 2 compares the
  // pen colour with the colour value at `entry`, 6 the fill colour; 3 tests
  // the line-weight index against `index`, 4 the line type, 5 either head, 7
  // the fill value, 8 the material. For 3, 4, 5 and 7, a matching field
  // becomes `newValue` when that is not 0. Other codes answer false. The
  // base acts on the common element header (ElementHeader); kinds with
  // members or other fields are the drawing's to answer.
  virtual bool RemapAttributeIndex(tb::Handle element, std::int32_t code, std::int16_t index,
                                   const void* entry, std::int16_t newValue);
  // Lowers by `count` every reference of the code whose value v lies in
  // above < v <= upTo (fill patterns and hatches share the fill field and
  // pass the end of their own range). The base acts on the common header.
  virtual void LowerAttributeIndices(tb::Handle element, std::int32_t code, std::int16_t above,
                                     std::int16_t upTo, std::int16_t count);
  // The element's class data from its extra-data block; false when it has
  // none.
  virtual bool ReadElementClassBlock(tb::Handle element, ElementClassBlock* block) = 0;
  // The element, then every element it holds (a group's members, a symbol
  // instance's copy, a frame's content), nested ones included; answers
  // true when the visitor stopped the walk. The base visits the element
  // alone.
  virtual bool ForEachElementAndMember(tb::Handle element, const ElementVisitor& visit) {
    return visit(element);
  }
};
