// An attribute entry the user adds, changes or deletes is a change of the
// drawing that owns the table: closing the drawing then asks to save it.
// What the user cancels, or what is refused, changes nothing.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "attributes/attribute_tables.h"
#include "document/layer_handler.h"
#include "drawing_editors_fixture.h"
#include "platform/framework/control_text.h"
#include "platform/host/keys.h"

namespace attrtest {
namespace {

class TableChanges : public DrawingEditorsTest {
 public:
  TLineWeightsHandler& Weights(TMainDocument& d) {
    return DocumentAttributeTables(d)->LineWeights();
  }
  // The next entry dialog gets the weight typed and ends with the key.
  void AnswerWeight(const std::string& typed, std::uint16_t key) {
    OnDialog([=, this](fw::TWindow* w) {
      if (auto* field = dynamic_cast<fw::TEditText*>(w->FindSubviewById(Id4("Weig"))))
        field->SetText(typed, false);
      host_->Key(key);
    });
  }
};

TEST_F(TableChanges, UserEntriesAddedChangedOrDeletedMarkTheirDrawing) {
  struct Case {
    const char* name;
    std::function<void(TMainDocument&, TableChanges&)> act;
    bool marked;
  };
  const Case cases[] = {
      {"a new weight confirmed",
       [](TMainDocument& d, TableChanges& t) {
         t.AnswerWeight("0.7", host::kVK_Return);
         t.Weights(d).NewEntry();
       },
       true},
      {"a new weight cancelled",
       [](TMainDocument& d, TableChanges& t) {
         t.AnswerWeight("0.7", host::kVK_Escape);
         t.Weights(d).NewEntry();
       },
       false},
      {"a user weight edited",
       [](TMainDocument& d, TableChanges& t) {
         t.AnswerWeight("0.9", host::kVK_Return);
         t.Weights(d).EditEntry(9);
       },
       true},
      {"a user weight deleted",
       [](TMainDocument& d, TableChanges&) {
         TDocumentAttributeSpace space(*d.Space(1));
         d.SetChangeCount(0);
         EXPECT_TRUE(DocumentAttributeTables(d)->LineWeights().DeleteEntry(9, space));
       },
       true},
      {"a built-in weight not deleted",
       [](TMainDocument& d, TableChanges&) {
         TDocumentAttributeSpace space(*d.Space(1));
         DocumentAttributeTables(d)->LineWeights().DeleteEntry(2, space);
       },
       false},
  };
  for (const Case& c : cases) {
    TMainDocument& d = *NewDrawing();
    // Every drawing starts with one user weight, added as a reader does.
    const float own = 0.0006f;
    Weights(d).AddEntry(&own);
    d.SetChangeCount(0);
    c.act(d, *this);
    OnDialog(nullptr);
    EXPECT_EQ(d.GetChangeCount() > 0, c.marked) << c.name;
  }
}

}  // namespace
}  // namespace attrtest
