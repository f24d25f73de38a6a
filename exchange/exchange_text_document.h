// TExportParamTextDoc: the exchange document. It is a file-based document
// that never has windows and lives for one export or one import: it binds
// one drawing document (not owned) to one file and lets the framework's file
// machinery (disk-space count, write, read) run a converter on it. Of itself
// it is the document of the parametric text format (PTF, file type 'TEXT',
// creator 'ttxt'): the count and the write run the PTF writer, the read runs
// the PTF reader. The PICT and 3DMF exchange documents derive from it and
// keep the binding and the absence of windows.
//
// Life: the application makes it for the document kinds 208 (the PTF
// export) and 209 (the PTF import), BindToDocument ties it to the drawing,
// the framework writes or reads it once, and it is freed. It keeps nothing
// between uses.
#pragma once

#include <cstdint>
#include <filesystem>

#include "platform/framework/document.h"

class TMainDocument;

inline constexpr std::uint32_t kParamTextFileType = 0x54455854;  // 'TEXT'
inline constexpr std::uint32_t kParamTextCreator = 0x74747874;   // 'ttxt'

// The application's document kinds of the two PTF commands.
inline constexpr std::int16_t kParamTextExportKind = 208;
inline constexpr std::int16_t kParamTextImportKind = 209;

class TExportParamTextDoc : public fw::TFileBasedDocument {
  ORB_FW_DECLARE_CLASS(TExportParamTextDoc)
 public:
  // The drawing-document reference starts clear.
  TExportParamTextDoc() = default;

  // The exchange document never has windows.
  void BuildWindows(bool forPrinting) override;
  // A file object of type 'TEXT', creator 'ttxt', data fork only.
  fw::TFile* CreateFileObject() override;
  // The PTF writer in counting mode: keeps the text length and answers it.
  std::int64_t DoNeedDiskSpace(const fw::TFile& file) override;
  // The PTF writer.
  void DoWrite(fw::TFile& file, bool makingCopy) override;
  // The PTF reader; keeps its result value.
  void DoRead(fw::TFile& file, bool forPrinting) override;

  // Stores the drawing and clears the text length and the result. Must come
  // before the framework writes or reads the document.
  virtual void BindToDocument(TMainDocument* document);

  TMainDocument* boundDocument = nullptr;  // not owned
  std::int32_t textLength = 0;             // bytes of the PTF text of an export
  std::int32_t result = 0;                 // the PTF reader's result after a read
};

// Makes the exchange document for kind 208 or 209: configured as a
// file-based document of type 'TEXT' on `file` (adopted; null for an
// export), with no unsaved changes. Raises -108 when memory is short; `file`
// is freed on every failure.
fw::TDocument* NewExportParamTextDoc(fw::TFile* file);

// The PTF converter that the document runs. Each raises failures of its own;
// the read sets `document.result`.
std::int32_t CountParamText(TExportParamTextDoc& document, const fw::TFile& file);
void WriteParamText(TExportParamTextDoc& document, fw::TFile& file);
void ReadParamText(TExportParamTextDoc& document, fw::TFile& file);

// The text constants the PTF writer uses: the line end (a carriage return)
// and the field separator (a tab). InitExchangeTextUnit sets them.
extern char gTextLineEnd;
extern char gTextFieldSeparator;

// The PTF export and import as the exchange dispatch runs them: the
// application makes the exchange document (kind 208 / 209), it is bound to
// `document` and saved to / read from `path`, then freed.
std::int16_t ExportParamTextForDispatch(TMainDocument& document, const std::filesystem::path& path);
std::int16_t ImportParamTextForDispatch(TMainDocument& document, const std::filesystem::path& path);

// Registers the unit's classes, sets the text constants and installs the
// PTF writer and reader with the exchange dispatch, and the reader of text
// editions with the drawing documents.
void InitExchangeTextUnit();
