// cad::Drawing: the toolkit's drawing database, one DWG or DXF drawing in
// memory. It holds the header variables (in file order, each with its typed
// groups), the tables (line types, layers, text styles, dimension styles,
// registered applications and block records; viewports, views and user
// coordinate systems kept as read), the blocks with their entity lists
// (model space, paper spaces, named and anonymous blocks), the objects
// (dictionaries and multiline styles; others kept as read) and the handle
// allocator.
//
// Invariants: every record has a handle that no other record has, and the
// next handle is above all of them; table names are unique ignoring case
// (an add that would break this is refused); model space and paper space
// exist in every drawing the toolkit hands out. Strings are held in the
// drawing's code page ($DWGCODEPAGE); files of AC1021 and later are
// converted from UTF-8 on reading, a character without a form in the page
// becoming "\U+" and four hexadecimal digits.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "platform/cadkit/entities.h"

namespace cad {

// The toolkit's version codes of the files it writes.
enum VersionCode : std::int16_t {
  kVersionAC1009 = 4,
  kVersionAC1012 = 5,
  kVersionAC1014 = 6,
  kVersionAC1015 = 7,
};
// "AC1015" for 7 and so on; "" for a code the writer does not know.
std::string_view VersionName(std::int16_t code);

// One header variable: its name ("$ACADVER") and its groups in file order.
struct HeaderVar {
  std::string name;
  std::vector<RawGroup> groups;
  bool operator==(const HeaderVar&) const = default;
};

class HeaderVars {
 public:
  std::vector<HeaderVar> vars;

  const HeaderVar* Find(std::string_view name) const;
  double GetReal(std::string_view name, double fallback = 0) const;
  std::int32_t GetInt(std::string_view name, std::int32_t fallback = 0) const;
  std::string GetString(std::string_view name, std::string_view fallback = {}) const;
  Point3 GetPoint(std::string_view name) const;
  Handle GetHandle(std::string_view name) const;
  // Setters replace the variable's groups (adding it at the end when new).
  void SetReal(std::string_view name, double v, int code = 40);
  void SetInt(std::string_view name, std::int32_t v, int code = 70);
  void SetString(std::string_view name, std::string_view v, int code = 1);
  void SetPoint(std::string_view name, Point3 p, bool with_z = true);
  void SetHandle(std::string_view name, Handle h, int code = 5);
  bool operator==(const HeaderVars&) const = default;
};

struct LineTypeRecord {
  Handle handle = 0;
  std::string name;
  std::int16_t flags = 0;
  std::string description;
  std::int16_t alignment = 'A';
  double patternLength = 0;
  std::vector<double> dashes;  // dashes positive, gaps negative, dots 0
  bool purged = false;
  bool operator==(const LineTypeRecord&) const = default;
};

struct LayerRecord {
  Handle handle = 0;
  std::string name;
  std::int16_t flags = 0;   // 1 frozen, 2 frozen in new viewports, 4 locked
  std::int16_t colour = 7;  // negative when the layer is off
  Handle lineType = 0;
  bool plot = true;
  std::int16_t lineWeight = -3;
  bool purged = false;
  // Made by the reader for entities that name a layer the file's table
  // lacks: written out like any layer, but not a layer of the file.
  bool undeclared = false;
  bool operator==(const LayerRecord&) const = default;
};

struct TextStyleRecord {
  Handle handle = 0;
  std::string name;
  std::int16_t flags = 0;                                             // 1 shape file, 4 vertical
  double height = 0, widthFactor = 1, oblique = 0, lastHeight = 0.2;  // oblique in radians
  std::int16_t generation = 0;
  std::string fontFile, bigFontFile;
  bool purged = false;
  bool operator==(const TextStyleRecord&) const = default;
};

// A dimension style: its variables by group code, each with the value text
// of the group (reals and integers in their usual text form, handles in
// hexadecimal).
struct DimStyleRecord {
  Handle handle = 0;
  std::string name;
  std::int16_t flags = 0;
  std::vector<RawGroup> vars;
  bool purged = false;

  const RawGroup* Find(int code) const;
  double GetReal(int code, double fallback = 0) const;
  std::int32_t GetInt(int code, std::int32_t fallback = 0) const;
  std::string GetString(int code) const;
  Handle GetHandle(int code) const;
  void Set(int code, std::string value);
  bool operator==(const DimStyleRecord&) const = default;
};

struct AppIdRecord {
  Handle handle = 0;
  std::string name;
  std::int16_t flags = 0;
  bool operator==(const AppIdRecord&) const = default;
};

// A VPORT, VIEW or UCS entry kept as read.
struct RawTableRecord {
  Handle handle = 0;
  std::string name;
  std::vector<RawGroup> groups;
  bool operator==(const RawTableRecord&) const = default;
};

// A block record with its block: the BLOCK and ENDBLK entities and the
// entities between them.
struct BlockRecord {
  Handle handle = 0;
  std::string name;
  std::int16_t flags = 0;  // 1 anonymous, 2 has attributes, 4 external, ...
  Point3 base;
  std::string description, xrefPath;
  Handle layout = 0;
  Handle beginHandle = 0, endHandle = 0;  // of the BLOCK and ENDBLK entities
  Handle layer = 0;                       // layer of the BLOCK entity
  std::vector<Entity> entities;
  bool purged = false;
  bool operator==(const BlockRecord&) const = default;
};

struct DictionaryObject {
  Handle handle = 0, owner = 0;
  std::vector<std::pair<std::string, Handle>> entries;
  bool operator==(const DictionaryObject&) const = default;
};

struct MLineStyleElement {
  double offset = 0;
  std::int16_t colour = 256;
  std::string lineType = "BYLAYER";
  bool operator==(const MLineStyleElement&) const = default;
};

struct MLineStyleObject {
  Handle handle = 0, owner = 0;
  std::string name, description;
  std::int16_t flags = 0, fillColour = 256;
  double startAngle = 1.5707963267948966, endAngle = 1.5707963267948966;
  std::vector<MLineStyleElement> elements;
  bool operator==(const MLineStyleObject&) const = default;
};

struct OtherObject {
  std::string dxfName;
  Handle handle = 0, owner = 0;
  std::vector<RawGroup> groups;
  bool operator==(const OtherObject&) const = default;
};

struct Drawing {
  Drawing();

  HeaderVars header;
  std::vector<LineTypeRecord> lineTypes;
  std::vector<LayerRecord> layers;
  std::vector<TextStyleRecord> textStyles;
  std::vector<DimStyleRecord> dimStyles;
  std::vector<AppIdRecord> appIds;
  std::vector<BlockRecord> blocks;  // [0] model space, [1] paper space
  std::vector<RawTableRecord> viewports, views, ucss;
  std::vector<DictionaryObject> dictionaries;
  std::vector<MLineStyleObject> mlineStyles;
  std::vector<OtherObject> otherObjects;
  Handle rootDictionary = 0;

  // Class numbers of the drawing's HATCH and LWPOLYLINE entities.
  std::int16_t hatchType = 500;
  std::int16_t lwPolylineType = 501;

  // Table cursors (positions of the next record).
  std::size_t lineTypeCursor = 0, layerCursor = 0, textStyleCursor = 0, dimStyleCursor = 0;
  std::size_t appIdCursor = 0, blockCursor = 0;

  Handle nextHandle = 1;
  // Handles DwgNextHandle gave out that no record holds yet: an add that
  // brings one of them needs no search for a record holding it.
  std::unordered_set<Handle> issued;
  // The version the drawing was read from (0 for a new one).
  std::int16_t versionRead = 0;

  // Gives out a fresh handle.
  Handle NewHandle() { return nextHandle++; }
  // Makes the next handle pass `h`.
  void NoteHandle(Handle h) {
    if (h >= nextHandle) nextHandle = h + 1;
  }

  LineTypeRecord* LineTypeByHandle(Handle h);
  LayerRecord* LayerByHandle(Handle h);
  TextStyleRecord* TextStyleByHandle(Handle h);
  DimStyleRecord* DimStyleByHandle(Handle h);
  BlockRecord* BlockByHandle(Handle h);
  BlockRecord* BlockByName(std::string_view name);  // case-blind
  LayerRecord* LayerByName(std::string_view name);
  LineTypeRecord* LineTypeByName(std::string_view name);
  TextStyleRecord* TextStyleByName(std::string_view name);
  DimStyleRecord* DimStyleByName(std::string_view name);
  AppIdRecord* AppIdByName(std::string_view name);
  MLineStyleObject* MLineStyleByHandle(Handle h);
  MLineStyleObject* MLineStyleByName(std::string_view name);
  DictionaryObject* DictionaryByHandle(Handle h);
  // True when some record or entity of the drawing has the handle. The
  // answer comes from the handle index (built on the first call), so an
  // add that checks its handle costs the same in a large drawing as in a
  // small one.
  bool HasHandle(Handle h) const;
  // Keep the handle index in step: a record or entity holding `h` was
  // added (IndexAdded), or a block with its entities is about to be
  // removed (IndexRemoved). The toolkit's adds and deletions call these;
  // code that edits the tables or blocks directly (the file readers
  // building a drawing) changes the number of records and entities, which
  // makes the next look-up build the index again.
  void IndexAdded(Handle h);
  void IndexRemoved(const BlockRecord& b);
  // A handle that was given out before (a block's BEGIN or END) now that
  // the block takes another one.
  void IndexReplaced(Handle was, Handle now);

  BlockRecord& ModelSpace() { return blocks[0]; }
  BlockRecord& PaperSpace() { return blocks[1]; }

  // The DXF name of an entity type of this drawing.
  std::string EntityName(std::int16_t type) const;
  // The entity type of a DXF name; kEntOther when the toolkit has no number.
  std::int16_t EntityTypeOf(std::string_view dxfName) const;

 private:
  // How many records and entities the drawing holds: the index is valid
  // while it was built from, and kept in step with, this many.
  std::size_t HandleHolders() const;
  static constexpr std::size_t kNoIndex = static_cast<std::size_t>(-1);
  mutable std::unordered_set<Handle> handleIndex_;
  mutable std::size_t indexedHolders_ = kNoIndex;
};

// Equality of two names ignoring the case of ASCII letters.
bool SameName(std::string_view a, std::string_view b);
// The name with its ASCII letters upper-cased: the key of case-blind maps
// (two names are the same name when their keys are equal).
std::string UpperName(std::string_view name);
// A real as text that reads back to the same value.
std::string RealText(double v);

}  // namespace cad
