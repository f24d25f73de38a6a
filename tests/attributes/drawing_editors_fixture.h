// The attribute editors with the drawing's attribute tables installed and
// drawings made on demand (the newest one in front); the drawings are freed
// and the tables' maker restored after each test.
#pragma once

#include <vector>

#include "attributes/document_binding.h"
#include "context/drawing_resources.h"
#include "core/app_globals.h"
#include "core/scratch_buffer.h"
#include "document/file_handler.h"
#include "document/main_document.h"
#include "editors_fixture.h"

namespace attrtest {

class DrawingEditorsTest : public EditorsTest {
 protected:
  void SetUp() override {
    EditorsTest::SetUp();
    InitScratchBuffer(&GlobalScratchBuffer());
    InitDrawingTables();
    previous_ = SetAttributeTablesMaker(nullptr);
    InstallDocumentAttributeTables();
  }
  void TearDown() override {
    gFrontDocument = nullptr;
    for (TMainDocument* d : documents_) d->Free();
    SetAttributeTablesMaker(previous_);
    EditorsTest::TearDown();
  }

  // A new empty drawing, put in front.
  TMainDocument* NewDrawing() {
    auto* d = new TMainDocument();
    d->InitMainDocument(kDrawingDataKind, kDrawingCreator);
    documents_.push_back(d);
    gFrontDocument = d;
    return d;
  }

  std::vector<TMainDocument*> documents_;
  AttributeTablesMaker previous_ = nullptr;
};

}  // namespace attrtest
