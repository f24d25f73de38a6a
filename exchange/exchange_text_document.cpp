#include "exchange/exchange_text_document.h"

#include <new>

#include "document/exchange_dispatch.h"
#include "document/main_document.h"
#include "exchange/ptf_reader.h"
#include "exchange/raster_eps.h"
#include "exchange/text_edition.h"
#include "platform/failures/failures.h"
#include "platform/framework/application.h"
#include "platform/framework/file.h"

ORB_FW_DEFINE_CLASS(TExportParamTextDoc, TFileBasedDocument)

char gTextLineEnd = 13;
char gTextFieldSeparator = 9;

void TExportParamTextDoc::BuildWindows(bool) {}

fw::TFile* TExportParamTextDoc::CreateFileObject() {
  auto* file = new fw::TFile();
  file->IFile(kParamTextFileType, kParamTextCreator, true, fw::ResourceForkUsage::kNotUsed, false);
  return file;
}

std::int64_t TExportParamTextDoc::DoNeedDiskSpace(const fw::TFile& file) {
  const std::int64_t base = fw::TFileBasedDocument::DoNeedDiskSpace(file);
  textLength = CountParamText(*this, file);
  return base + textLength;
}

void TExportParamTextDoc::DoWrite(fw::TFile& file, bool makingCopy) {
  fw::TFileBasedDocument::DoWrite(file, makingCopy);
  WriteParamText(*this, file);
}

void TExportParamTextDoc::DoRead(fw::TFile& file, bool forPrinting) {
  fw::TFileBasedDocument::DoRead(file, forPrinting);
  ReadParamText(*this, file);
}

void TExportParamTextDoc::BindToDocument(TMainDocument* document) {
  boundDocument = document;
  textLength = 0;
  result = 0;
}

fw::TDocument* NewExportParamTextDoc(fw::TFile* file) {
  tb::OnFailure freeFile([file] { fw::FreeIfObject(file); });
  auto* document = new (std::nothrow) TExportParamTextDoc();
  if (!document) tb::Failure(tb::kMemFullErr);
  tb::OnFailure freeDocument([document] { document->Free(); });
  document->IDocument(kParamTextFileType, kParamTextCreator);
  freeFile.Disarm();
  document->Configure(file, kParamTextFileType);
  document->SetChangeCount(0);
  freeDocument.Disarm();
  return document;
}

namespace {

// The exchange document of `kind`, made by the application (a program
// without one makes it here, as the application would).
TExportParamTextDoc* MakeExchangeDocument(std::int16_t kind, fw::TFile* file) {
  fw::TApplication* app = fw::GetApplication();
  fw::TDocument* made = app ? app->CreateDocumentForKind(kind, file) : NewExportParamTextDoc(file);
  auto* exchange = dynamic_cast<TExportParamTextDoc*>(made);
  if (!exchange) {
    if (made) made->Free();
    tb::Failure(tb::kMemFullErr, 0, "no exchange document for the text format");
  }
  return exchange;
}

}  // namespace

std::int16_t ExportParamTextForDispatch(TMainDocument& document,
                                        const std::filesystem::path& path) {
  TExportParamTextDoc* exchange = MakeExchangeDocument(kParamTextExportKind, nullptr);
  tb::ScopeExit release([exchange] { exchange->Free(); });
  exchange->BindToDocument(&document);
  if (!exchange->GetFile()) exchange->SetFile(exchange->CreateFileObject());
  exchange->GetFile()->Specify(path);
  // The file is named: the save writes it without asking.
  exchange->SaveDocument(fw::cSave);
  return 0;
}

std::int16_t ImportParamTextForDispatch(TMainDocument& document,
                                        const std::filesystem::path& path) {
  auto* file = new fw::TFile();
  {
    tb::OnFailure freeFile([file] { file->Free(); });
    file->IFile(kParamTextFileType, kParamTextCreator, true, fw::ResourceForkUsage::kNotUsed,
                false);
    file->Specify(path);
  }
  TExportParamTextDoc* exchange = MakeExchangeDocument(kParamTextImportKind, file);
  tb::ScopeExit release([exchange] { exchange->Free(); });
  exchange->BindToDocument(&document);
  exchange->ReadFromFile(false);
  return 0;
}

void InitExchangeTextUnit() {
  (void)TExportParamTextDoc::ClassRecord();
  InitRasterEPSUnit();
  (void)TReadVRELText::ClassRecord();
  (void)TReadTextFile::ClassRecord();
  gTextLineEnd = 13;
  gTextFieldSeparator = 9;
  InstallTextEditionReader();
  RegisterExchangeWriter(ExchangeRoute::kText, [](const ExchangeRequest& r) -> std::int16_t {
    return r.document ? ExportParamTextForDispatch(*r.document, r.path) : std::int16_t(0);
  });
  RegisterExchangeReader(ExchangeRoute::kText, [](const ExchangeRequest& r) -> std::int16_t {
    return r.document ? ImportParamTextForDispatch(*r.document, r.path) : std::int16_t(0);
  });
}
