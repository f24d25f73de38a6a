// A new drawing with the toolkit's standard records.
#include "platform/cadkit/kit_state.h"

namespace cad {

std::unique_ptr<Drawing> DwgNewDrawing(std::int16_t versionCode, Handle firstHandle) {
  if (!kit::Get().started) {
    DwgKitSetError(kKitNotStarted);
    return nullptr;
  }
  if (VersionName(versionCode).empty()) {
    DwgKitSetError(kKitVersionNotSupported, "version code " + std::to_string(versionCode));
    return nullptr;
  }
  auto d = std::make_unique<Drawing>();
  Drawing& dr = *d;
  if (firstHandle > 1) dr.NoteHandle(firstHandle - 1);
  dr.header.SetString("$ACADVER", VersionName(versionCode));
  dr.header.SetString("$DWGCODEPAGE", "ANSI_1252", 3);
  dr.header.SetPoint("$INSBASE", {});
  dr.header.SetPoint("$EXTMIN", {});
  dr.header.SetPoint("$EXTMAX", {});
  dr.header.SetPoint("$LIMMIN", {}, false);
  dr.header.SetPoint("$LIMMAX", {420, 297, 0}, false);

  for (const char* name : {"BYBLOCK", "BYLAYER", "CONTINUOUS"}) {
    LineTypeRecord lt;
    lt.name = name;
    lt.description = std::string(name) == "CONTINUOUS" ? "Solid line" : "";
    DwgAddLinetype(dr, lt);
  }
  LayerRecord zero;
  zero.name = "0";
  zero.lineType = dr.LineTypeByName("CONTINUOUS")->handle;
  DwgAddLayer(dr, zero);
  TextStyleRecord standard;
  DwgTextStyleDefaults(dr, standard);
  standard.name = "STANDARD";
  DwgAddTextStyle(dr, standard);
  AppIdRecord acad;
  acad.name = "ACAD";
  DwgAddAppId(dr, acad);
  DimStyleRecord dim;
  DwgDimStyleDefaults(dr, dim);
  DwgAddDimStyle(dr, dim);

  for (const char* name : {"*Model_Space", "*Paper_Space"}) {
    BlockRecord b;
    b.name = name;
    DwgAddBlock(dr, b);
  }

  const Handle root = dr.NewHandle(), groups = dr.NewHandle(), styles = dr.NewHandle();
  MLineStyleObject ml;
  ml.handle = dr.NewHandle();
  ml.owner = styles;
  ml.name = "STANDARD";
  ml.elements = {{0.5, 256, "BYLAYER"}, {-0.5, 256, "BYLAYER"}};
  dr.mlineStyles.push_back(ml);
  dr.dictionaries.push_back({root, 0, {{"ACAD_GROUP", groups}, {"ACAD_MLINESTYLE", styles}}});
  dr.dictionaries.push_back({groups, root, {}});
  dr.dictionaries.push_back({styles, root, {{"STANDARD", ml.handle}}});
  dr.rootDictionary = root;
  return d;
}

void DwgFreeDrawing(std::unique_ptr<Drawing>& drawing) { drawing.reset(); }

HeaderVars& DwgHeaderVars(Drawing& d) { return d.header; }

}  // namespace cad
