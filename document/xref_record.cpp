/*
 * Reads the source details out of reference elements, resolves them to files, compares dates and
 * transfers attribute tables for the copied members. XRefRecord is the gate to the raw bytes, and
 * the other functions treat its null as no reference. A stored volume, folder and name become a
 * path through SourcePath, which MakeXRefSourceFile wraps in a file object; CheckXRefSource and
 * HandOverXRefAttributes build on that. Both hand-over routes collect the member handles first and
 * finish in HandOverAttributeTables.
 */
#include "document/xref_record.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/layout.h"
#include "document/attribute_handover.h"
#include "document/document_blocks.h"
#include "document/main_document.h"
#include "document/symbol_entries.h"
#include "platform/files/file_spec.h"

// The result points into the element's own bytes, so writes through it change the element, and it
// must not be kept once the block may move or be freed. Longer blocks are accepted; only those
// under 578 bytes give null.
XRefElementRecord* XRefRecord(tb::Handle element) {
  if (!element) return nullptr;
  const std::span<std::uint8_t> bytes = tb::Bytes(element);
  if (bytes.size() < std::size_t(kXRefRecordSize)) return nullptr;
  return reinterpret_cast<XRefElementRecord*>(bytes.data());
}

bool XRefHasSource(tb::Handle element) {
  const XRefElementRecord* r = XRefRecord(element);
  return r && r->source.fileName[0] != 0;
}

namespace {

// The standard File Manager codes for a missing file and a missing folder; SourcePath treats the
// two differently.
constexpr tb::OSErr kNoSuchFile = -43;
constexpr tb::OSErr kUnknownFolder = -120;

// The file of that (plain) name beside the receiving drawing, when it is
// there; empty otherwise.
std::filesystem::path ReceivingFolderPath(const std::string& name, const TMainDocument* receiving) {
  if (!receiving) return {};
  const fw::TFile* own = receiving->GetFile();
  if (!own || !own->HasSpecification()) return {};
  std::int16_t volume = 0;
  std::int32_t dirID = 0;
  if (tb::PathToFolderId(own->GetPath().parent_path(), &volume, &dirID) != tb::kNoErr) return {};
  // The name goes through the same check as a stored one: a name that would
  // reach outside the folder is refused.
  tb::FSSpec spec;
  if (tb::FSMakeFSSpec(volume, dirID, name, &spec) != tb::kNoErr) return {};
  std::filesystem::path path;
  if (tb::FSpGetFullPath(spec, &path) != tb::kNoErr) return {};
  std::error_code ec;
  // The error_code form reports a failed lookup as false instead of throwing.
  return std::filesystem::is_regular_file(path, ec) ? path : std::filesystem::path();
}

// The full path the stored specification names, whether or not the file is
// there; empty when the folder or the name cannot be resolved.
std::filesystem::path SourcePath(const NamedEntryRecord& r, const TMainDocument* receiving) {
  // The first byte is the name's length, capped at 63 to stay within the field.
  const std::size_t n = std::min<std::size_t>(r.fileName[0], 63);
  if (n == 0) return {};
  const std::string name(reinterpret_cast<const char*>(r.fileName + 1), n);
  tb::FSSpec spec;
  const tb::OSErr err = tb::FSMakeFSSpec(r.volume, std::int32_t(r.directory), name, &spec);
  // Only an unknown folder leads to the search beside the receiving drawing. If the folder exists
  // but the file doesn't, the stored path is still returned, so the caller can name the missing
  // file.
  if (err == kUnknownFolder) return ReceivingFolderPath(name, receiving);
  if (err != tb::kNoErr && err != kNoSuchFile) return {};
  std::filesystem::path path;
  if (tb::FSpGetFullPath(spec, &path) != tb::kNoErr) return {};
  return path;
}

}  // namespace

std::unique_ptr<fw::TFile> MakeXRefSourceFile(tb::Handle element, const TMainDocument* receiving) {
  const XRefElementRecord* r = XRefRecord(element);
  if (!r) return nullptr;
  auto file = std::make_unique<fw::TFile>();
  file->IFile(tb::FourCC("QBDa"), tb::FourCC("Qubr"), true, fw::ResourceForkUsage::kNotUsed, false);
  const std::filesystem::path path = SourcePath(r->source, receiving);
  // An unresolved path still gives a file object, only without a specification. Callers therefore
  // have to test HasSpecification as well as null.
  if (!path.empty()) file->Specify(path);
  return file;
}

std::uint32_t XRefSourceDate(const fw::TFile& file) {
  if (!file.HasSpecification()) return 0;
  std::error_code ec;
  // 0 stands for a missing file here, so anything other than a regular file, such as a folder,
  // counts as missing.
  if (!std::filesystem::is_regular_file(file.GetPath(), ec)) return 0;
  return LibraryModificationDate(file.GetPath());
}

XRefStatus CheckXRefSource(tb::Handle element, std::uint32_t* date,
                           const TMainDocument* receiving) {
  const XRefElementRecord* r = XRefRecord(element);
  if (!r) return kXRefMissing;
  // The date works as a cache between calls: the first call with 0 looks up, say, 5000 and stores
  // it, and the next call with 5000 touches no file. A missing source leaves 0, so it is looked up
  // again.
  std::uint32_t known = date ? *date : 0;
  if (known == 0) {
    const std::unique_ptr<fw::TFile> file = MakeXRefSourceFile(element, receiving);
    known = file ? XRefSourceDate(*file) : 0;
    if (date) *date = known;
  }
  if (known == 0) return kXRefMissing;
  // Any difference counts, so a source replaced by an older file is also reported as changed.
  return known == r->source.modificationDate ? kXRefUpToDate : kXRefChanged;
}

double ApplyXRefScale(TMainDocument& document, tb::Handle element) {
  TLayOut* layout = document.layout;
  if (!layout) return 0;
  const double previous = layout->drawingScale;
  const XRefElementRecord* r = XRefRecord(element);
  // A source scale of 100 with factor 0.5 sets 50. The previous scale is returned even when
  // nothing was set, so a caller can restore it unconditionally; without a layout the result is 0.
  if (r && r->scaleWithSource != 0) layout->drawingScale = r->sourceScale * r->factor;
  return previous;
}

namespace {

// The members of the references, the elements copied from their sources.
std::vector<tb::Handle> MembersOf(std::span<const tb::Handle> references) {
  std::vector<tb::Handle> members;
  for (tb::Handle h : references) {
    const XRefElementRecord* r = XRefRecord(h);
    // Copied to a local because emplace_back takes a reference, which can't bind to a packed
    // field. References without members are skipped.
    const std::uint32_t member = r ? r->member : 0;  // the record is packed
    if (member != 0) members.emplace_back(member);
  }
  return members;
}

void HandOverFromFile(TMainDocument& receiving, const fw::TFile& file,
                      std::span<const tb::Handle> references) {
  if (!file.HasSpecification()) return;
  // Members are gathered before the tables are loaded, so a source file isn't read when there is
  // nothing to renumber.
  const std::vector<tb::Handle> members = MembersOf(references);
  if (members.empty()) return;
  tb::Handle tables = LoadBlockByTypeAndId(file.GetPath(), kBlockHASN, 1);
  if (!tables) return;
  tb::ScopeExit freeTables([&] { tb::DisposeHandle(tables); });
  HandOverAttributeTables(receiving, tables, members);
}

}  // namespace

void HandOverXRefAttributes(TMainDocument& receiving, std::span<const tb::Handle> references,
                            const fw::TFile* source) {
  if (references.empty()) return;
  // Only the first reference's kind is tested, so the caller must not mix DWG or DXF references
  // with native ones.
  const XRefElementRecord* first = XRefRecord(references.front());
  // A DWG or DXF source is no drawing with tables: its reference is read
  // into a drawing of its own, whose tables HandOverXRefAttributesFrom
  // hands over.
  if (!first || first->kind == kXRefDwgKind || first->kind == kXRefDxfKind) return;
  if (source) {
    HandOverFromFile(receiving, *source, references);
    return;
  }
  for (const tb::Handle& h : references) {
    const std::unique_ptr<fw::TFile> file = MakeXRefSourceFile(h, &receiving);
    // Each reference is passed as a span of one, since its tables come from its own file.
    if (file) HandOverFromFile(receiving, *file, std::span<const tb::Handle>(&h, 1));
  }
}

void HandOverXRefAttributesFrom(TMainDocument& receiving, TMainDocument& source,
                                std::span<const tb::Handle> references) {
  const std::vector<tb::Handle> members = MembersOf(references);
  if (members.empty()) return;
  PrepareAttributeTablesBlock(source);
  tb::Handle tables = source.attributeTablesBlock;
  // Takes ownership of the block: with the source's field cleared, the handle belongs to this
  // function alone and is freed once, when it returns.
  source.attributeTablesBlock = tb::kNoHandle;
  if (!tables) return;
  tb::ScopeExit freeTables([&] { tb::DisposeHandle(tables); });
  HandOverAttributeTables(receiving, tables, members);
}
