#include <gtest/gtest.h>

#include "core/layout_records.h"
#include "core/limit_plane.h"
#include "core/view_transform.h"
#include "document/element_list.h"
#include "document/layer_handler.h"
#include "document/planes_axes_records.h"
#include "document/universes.h"
#include "document_test_support.h"

namespace {

using doc_test::DocumentTest;

LayerUniverseRecord Named(std::string_view name) {
  LayerUniverseRecord record;
  LayerUniverseRecordInit(record);
  const tb::Str31 text(name);
  std::memcpy(record.view.name, text.bytes, sizeof record.view.name);
  return record;
}

TEST_F(DocumentTest, UniverseListKeepsItsRecordsInOrder) {
  TMainDocument& d = NewDocument();
  TLayersUniverseList& list = *d.universes;
  AppendUniverse(list, Named("Zeta"));
  AppendUniverse(list, Named("Alpha"));
  AppendUniverse(list, Named("Mid"));
  EXPECT_EQ(UniverseCount(list, false), 5);
  EXPECT_EQ(UniverseCount(list, true), 3);
  EXPECT_EQ(FindUniverseByExactName(list, "Alpha"), 4);  // appended order
  EXPECT_EQ(FindUniverseByExactName(list, "alpha"), 0);  // names match exactly
  EXPECT_EQ(FindUniverseByExactName(list, "Zeta"), 3);
  EXPECT_EQ(FindUniverseByExactName(list, "none"), 0);
  ReplaceUniverseAt(list, 4, Named("Beta"));
  EXPECT_EQ(FindUniverseByExactName(list, "Beta"), 4);
  DeleteUniverseAt(list, 3);
  EXPECT_EQ(FindUniverseByExactName(list, "Beta"), 3);
  EXPECT_EQ(UniverseCount(list, false), 4);

  // A new record: identity view, no spaces, no lists.
  const LayerUniverseRecord fresh = Named("x");
  EXPECT_EQ(fresh.view.nonIdentity, 0);
  EXPECT_EQ(double(fresh.view.matrix[4]), 1.0);
  EXPECT_EQ(UniverseSpace(fresh, 1), nullptr);
  EXPECT_EQ(UniverseOrigins(fresh), nullptr);
}

TEST_F(DocumentTest, UniverseSpacesShareTheDocumentsListsAndAreFreedWithIt) {
  TMainDocument& d = NewDocument();
  const std::int32_t live = TLayerHandler::LiveCount();
  LayerUniverseRecord working = Named("Working");
  CreateUniverseSpaces(working, d);
  EXPECT_EQ(TLayerHandler::LiveCount(), live + 6);
  EXPECT_EQ(working.ownsSpaces, 1);
  for (int n = 1; n <= 6; ++n) {
    TLayerHandler* space = UniverseSpace(working, n);
    ASSERT_NE(space, nullptr);
    EXPECT_NE(space, d.Space(std::int16_t(n)));
    EXPECT_EQ(space->list3D, d.Space(1)->list3D);
    EXPECT_EQ(space->undo, d.undo);
  }
  EXPECT_FALSE(UniverseHas2DElements(working));
  UniverseSpace(working, 5)
      ->AddElement(doc_test::MakeLine(doc_test::Tool2D(d), 0, 0, 1, 1), false, false, false);
  EXPECT_TRUE(UniverseHas2DElements(working));

  // Adopting the document's spaces releases the record's own ones.
  AdoptDocumentSpaces(working, d, true);
  EXPECT_EQ(TLayerHandler::LiveCount(), live);
  EXPECT_EQ(UniverseSpace(working, 2), d.Space(2));

  // Origins: two fixed ones named from the texts, the first current.
  NewOriginList(working);
  TOriginMemoryList* origins = UniverseOrigins(working);
  ASSERT_NE(origins, nullptr);
  ASSERT_EQ(origins->Count(), 2);
  OriginRecord first;
  origins->GetAt(1, first);
  EXPECT_EQ(first.name.Str(), "World origin");
  EXPECT_EQ(origins->currentIndex, 1);
  NewSnapshotList(working);
  EXPECT_EQ(UniverseSavedViews(working)->Count(), 0);
  ReleaseUniverseSpaces(working, false);  // the live spaces stay the document's
  ReleaseUniverseLists(working);
  EXPECT_EQ(d.Space(2)->list2D->kind, 1);
}

TEST_F(DocumentTest, PlaneAndAxisNamesAreFoundIgnoringCase) {
  TMainDocument& d = NewDocument();
  TLayerHandler& s = *d.Space(1);
  s.planes->InsertLast(new TPlanes(0.0, 2.0, "Mezzanine"));
  EXPECT_EQ(s.planes->FindByName("STOREY"), 1);
  EXPECT_EQ(s.planes->FindByName("mezzanine"), 3);
  EXPECT_EQ(s.planes->FindByName("Roof"), 0);
  EXPECT_EQ(s.planes->CountUser(true), 1);
  EXPECT_EQ(s.axes->FindByName("working AXIS"), 2);
  EXPECT_EQ(s.axes->CountUser(false), 2);
  // Selecting a pair borrows its planes; selecting an axis copies it into
  // the view block.
  s.SelectPlanes(3);
  EXPECT_EQ(s.firstPlane, s.planes->At(3)->first);
  EXPECT_DOUBLE_EQ(s.firstPlane->d, -2.0);
  s.axes->At(2)->kind = 6;
  s.axes->At(2)->data[0] = 1.5;
  s.SelectAxis(2);
  EXPECT_EQ(std::int16_t(s.viewBlock.axisKind), 6);
  EXPECT_EQ(double(s.viewBlock.axisData[0]), 1.5);
  EXPECT_TRUE(DocumentRefreshMarks().planesMenu);
}

TEST_F(DocumentTest, LastSelectedElementSearchesTheDrawingListFirst) {
  TMainDocument& d = NewDocument();
  TLayerHandler& s = *d.Space(1);
  EXPECT_FALSE(s.LastSelectedElement(false));
  const tb::Handle flat = doc_test::MakeLine(doc_test::Tool2D(d), 0, 0, 1, 1);
  const tb::Handle solid = doc_test::MakeLine(doc_test::Tool3D(d), 0, 0, 1, 1);
  s.AddElement(flat, true, false, false);
  s.AddElement(solid, true, true, false);
  EXPECT_EQ(s.LastSelectedElement(false), flat);
  d.toolHandler->drawIn3D = 1;
  EXPECT_EQ(s.LastSelectedElement(false), solid);
  ElementHeader(solid)->selected = 0;
  EXPECT_EQ(s.LastSelectedElement(false), flat);  // the other list next
  EXPECT_FALSE(s.LastSelectedElement(true));
  d.toolHandler->drawIn3D = 0;
}

}  // namespace
