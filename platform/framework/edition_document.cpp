/*
 * Moves section data between a document and edition files, in both directions. Publishing collects
 * the bytes of the offered formats through WriteSectionData and hands them to WriteEditionFile;
 * subscribing runs ReadEditionFile and offers the formats one by one to ReadSectionData. The
 * section's state steers reading: -1 asks for a read, 2 means no format has been taken yet, and
 * another value set by the program's override ends the offering. readTimes_ links a read to the
 * idle check, which asks for a new read once a file is newer than the time noted there.
 */
#include "platform/framework/edition_document.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <system_error>

#include "platform/dialogs/file_dialog.h"
#include "platform/failures/error_codes.h"
#include "platform/failures/failures.h"
#include "platform/framework/application.h"
#include "platform/framework/menu_command_state.h"

namespace fw {

ORB_FW_DEFINE_CLASS(TEditionDocument, TFileBasedDocument)

namespace {

constexpr OSType kNativeFormat = 0x4F624472;   // 'ObDr'
constexpr OSType kPictureFormat = 0x50494354;  // 'PICT'

void TypeChars(OSType type, char out[4]) {
  out[0] = static_cast<char>(type >> 24);
  out[1] = static_cast<char>(type >> 16);
  out[2] = static_cast<char>(type >> 8);
  out[3] = static_cast<char>(type);
}

// The inverse of TypeChars. Each char passes through uint8_t because char may be signed: a byte
// 0x80 would otherwise widen to 0xFFFFFF80 and set the bits of the higher characters.
OSType TypeOf(const EditionFormatData& f) {
  return (OSType(std::uint8_t(f.type[0])) << 24) | (OSType(std::uint8_t(f.type[1])) << 16) |
         (OSType(std::uint8_t(f.type[2])) << 8) | OSType(std::uint8_t(f.type[3]));
}

std::vector<tb::FileFilter> EditionFilters() {
  tb::FileFilter f;
  f.description = kEditionFileKindText;
  f.patterns.push_back("*.oed");
  return {f};
}

std::optional<std::filesystem::path> RunPublishDialog(const std::string& defaultName) {
  tb::FileDialogOptions o;
  o.mode = tb::FileDialogModel::Mode::kSave;
  o.title = "Publish";
  o.fileName = defaultName + ".oed";
  o.defaultExtension = "oed";
  o.overwritePrompt = true;
  o.filters = EditionFilters();
  const tb::FileDialogResult r = tb::RunFileDialog(o);
  if (!r.ok) return std::nullopt;
  return r.path;
}

std::optional<std::filesystem::path> RunSubscribeDialog(
    const std::function<void()>& publishedLayersOnly) {
  std::vector<tb::FileDialogExtra> extras(1);
  extras[0].id = 1;
  extras[0].kind = tb::FileDialogExtra::Kind::kRadio;
  extras[0].box = tb::Rect{4, 8, 22, 220};
  extras[0].text = kPublishedLayersOnlyText;
  extras[0].enabled = static_cast<bool>(publishedLayersOnly);
  tb::FileDialogOptions o;
  o.mode = tb::FileDialogModel::Mode::kOpen;
  o.title = "Subscribe";
  o.filters = EditionFilters();
  o.extras = &extras;
  o.extraClicked = [&](std::int16_t id) {
    if (id != 1) return;
    // The box works as a check box: a second click clears it.
    static bool wasChecked = false;
    extras[0].checked = !wasChecked;
    wasChecked = extras[0].checked;
    tb::RedrawFileDialogExtras();
  };
  const tb::FileDialogResult r = tb::RunFileDialog(o);
  if (!r.ok) return std::nullopt;
  // The marking waits until the dialog was confirmed, so a cancelled one leaves the layers as they
  // were.
  if (extras[0].checked && publishedLayersOnly) publishedLayersOnly();
  return r.path;
}

EditionDialogs& Dialogs() {
  static EditionDialogs dialogs;
  return dialogs;
}

}  // namespace

EditionDialogs SetEditionDialogs(EditionDialogs dialogs) {
  EditionDialogs previous = Dialogs();
  Dialogs() = std::move(dialogs);
  return previous;
}

void TEditionWriter::Write(const void* data, std::size_t n) {
  if (n == 0) return;
  const auto* p = static_cast<const std::uint8_t*>(data);
  bytes_.insert(bytes_.end(), p, p + n);
}

bool TEditionReader::Read(void* out, std::size_t n) {
  // Comparing n with what is left cannot overflow, as at_ + n could. With 10 bytes and at_ at 8,
  // asking for 4 fails and at_ stays 8, so a smaller read can still follow.
  if (n > Remaining()) return false;
  if (n) std::memcpy(out, bytes_.data() + at_, n);
  at_ += n;
  return true;
}

TEditionDocument::~TEditionDocument() {
  // WatchSubscribers gave the application this pointer, and it must be taken back before the
  // document is gone.
  if (watching_) {
    if (TApplication* app = GetApplication()) app->InstallCohandler(this, false);
  }
  CloseAllSections();
}

void TEditionDocument::SetDesignator(std::unique_ptr<TSectionDesignator> designator) {
  designator_ = std::move(designator);
}

std::vector<OSType> TEditionDocument::PublishedFormats() const {
  return {kNativeFormat, kPictureFormat};
}

std::string TEditionDocument::DefaultEditionName() { return GetTitle() + " edition"; }

// State 0 keeps CheckSubscribers from picking the section up again until its file gets newer. An
// override that leaves -1 has it read again at the next check.
void TEditionDocument::ReportSectionProblem(TSection& section) { section.state = 0; }

void TEditionDocument::ForwardToSectionList(TSection& section) { sections_.CloseSection(section); }

bool TEditionDocument::PublishSelection() {
  newSection = false;
  std::string name = DefaultEditionName();
  if (name.size() > 63) name.resize(63);
  auto chooser = Dialogs().publish ? Dialogs().publish : RunPublishDialog;
  const auto path = chooser(name);
  if (!path) return false;
  return PublishTo(*path) != nullptr;
}

TSection* TEditionDocument::PublishTo(const std::filesystem::path& path) {
  newSection = false;
  TSection& section = sections_.AddSection(SectionKind::kPublisher, nullptr, path.string());
  if (designator_) {
    // The section keeps a designator of its own naming the same thing.
    section.designator = CreateDesignator(designator_->ClassName());
    if (section.designator) section.designator->CopyFrom(*designator_);
  }
  SectionAdded(section);
  const std::int16_t err = WritePublisher(section);
  // The section has to exist before its data can be written, so a failed write is undone here: the
  // section is closed and purged, with newSection still false.
  if (err != 0) {
    sections_.CloseSection(section);
    sections_.PurgeClosedSections();
    return nullptr;
  }
  newSection = true;
  return &section;
}

// Builds the whole file from fresh data. When no format yields bytes, it answers an error before
// touching the disk, so an edition written earlier stays as it was.
std::int16_t TEditionDocument::WritePublisher(TSection& section) {
  std::vector<EditionFormatData> formats;
  for (const OSType type : PublishedFormats()) {
    TEditionWriter w;
    WriteSectionData(type, section, w);
    if (w.Bytes().empty()) continue;
    EditionFormatData f;
    TypeChars(type, f.type);
    f.bytes = w.Take();
    formats.push_back(std::move(f));
  }
  // An empty section publishes nothing: no file is made.
  if (formats.empty()) return tb::kParamErr;
  return WriteEditionFile(section.editionPath, formats);
}

std::int16_t TEditionDocument::UpdatePublishers() {
  std::int16_t first = 0;
  for (TSection* s : sections_.SectionsOfKind(SectionKind::kPublisher)) {
    const std::int16_t err = WritePublisher(*s);
    if (err != 0 && first == 0) first = err;
  }
  return first;
}

TSection* TEditionDocument::SubscribeToEdition() {
  // "Published layers only" marks the layers of the one selected section:
  // with none or several selected the dialog shows it dimmed.
  TSection* selected = SelectedSectionObject();
  std::function<void()> publishedLayersOnly;
  // The lambda refers to the local variable selected, so a dialog may call it only before
  // returning and must not keep it.
  if (selected) publishedLayersOnly = [&] { MarkSubscribedLayers(*selected); };
  auto chooser = Dialogs().subscribe ? Dialogs().subscribe : RunSubscribeDialog;
  const auto path = chooser(publishedLayersOnly);
  if (!path) return nullptr;
  return SubscribeTo(*path);
}

TSection* TEditionDocument::SubscribeTo(const std::filesystem::path& path,
                                        std::int32_t identifier) {
  TSection& section =
      sections_.AddSection(SectionKind::kSubscriber, nullptr, path.string(), identifier);
  section.state = -1;
  SectionAdded(section);
  WatchSubscribers();
  ReadEditionSection(section);
  // A file that could not be read does not by itself lose the section; null is answered only when
  // reading left it flagged.
  return section.IsFlagged() ? nullptr : &section;
}

TSection& TEditionDocument::AdoptSection(SectionKind kind, const std::string& path,
                                         std::int32_t identifier) {
  TSection& section = sections_.AddSection(kind, nullptr, path, identifier);
  SectionAdded(section);
  if (kind == SectionKind::kSubscriber) {
    // What the document holds is what the file held when it was saved: the
    // file is read again only when it changes from now on.
    if (const auto time = FileTime(path)) readTimes_.emplace_back(section.identifier, *time);
    WatchSubscribers();
  }
  return section;
}

void TEditionDocument::ReadEditionSection(TSection& section) {
  std::vector<EditionFormatData> formats;
  // The time is taken before the read. If the file is replaced in between, the noted time is the
  // older one and a later check sees the newer file; taken afterwards, that change would be
  // missed.
  const auto time = FileTime(section.editionPath);
  const std::int16_t err = ReadEditionFile(section.editionPath, formats);
  // The time is noted even for a file that could not be read: it is not
  // tried again until it changes.
  if (time) {
    // ReadTime answers the first match, so the old entry must go before the new one is added.
    std::erase_if(readTimes_, [&](const auto& p) { return p.first == section.identifier; });
    readTimes_.emplace_back(section.identifier, *time);
  }
  if (err != 0) {
    section.state = 2;
    ReportSectionProblem(section);
    return;
  }
  section.state = 2;
  for (const EditionFormatData& f : formats) {
    // The reader only borrows f.bytes, which die with this call, so an override copies out what it
    // keeps. The size fits 32 bits because ReadEditionFile refuses files above 256 MiB.
    TEditionReader r(f.bytes);
    ReadSectionData(TypeOf(f), section, r, static_cast<std::int32_t>(f.bytes.size()));
    if (section.IsFlagged() || section.state != 2) break;
  }
  if (section.IsFlagged()) return;
  if (section.state == 2) {
    // No format made anything of the edition.
    ReportSectionProblem(section);
  } else if (section.state == -1) {
    ReportSectionProblem(section);
  }
  if (section.state == 1) section.state = 0;
}

std::optional<std::filesystem::file_time_type> TEditionDocument::FileTime(const std::string& path) {
  std::error_code ec;
  const auto t = std::filesystem::last_write_time(path, ec);
  if (ec) return std::nullopt;
  return t;
}

std::optional<std::filesystem::file_time_type> TEditionDocument::ReadTime(
    const TSection& section) const {
  for (const auto& p : readTimes_)
    if (p.first == section.identifier) return p.second;
  return std::nullopt;
}

std::int32_t TEditionDocument::CheckSubscribers(bool force) {
  const auto now = std::chrono::steady_clock::now();
  // checked_ lets the first look through: lastCheck_ starts at the clock's zero, which may be less
  // than a second ago. A forced look skips the wait but restarts it for the next one.
  if (!force && checked_ && now - lastCheck_ < std::chrono::seconds(1)) return 0;
  lastCheck_ = now;
  checked_ = true;
  for (TSection* s : sections_.SectionsOfKind(SectionKind::kSubscriber)) {
    const auto time = FileTime(s->editionPath);
    const auto read = ReadTime(*s);
    // Only a strictly later time marks the section. A missing file marks nothing, and a file with
    // no noted time counts as new.
    if (time && (!read || *time > *read)) s->state = -1;
  }
  std::int32_t count = 0;
  // Reading may add or close sections: take the list anew for each.
  for (TSection* s : sections_.SectionsOfKind(SectionKind::kSubscriber)) {
    if (s->state != -1) continue;
    ReadEditionSection(*s);
    ++count;
  }
  return count;
}

void TEditionDocument::CloseAllSections() {
  TEditionSections::Iterator it;
  sections_.SectionIteratorInit(it);
  while (TSection* s = sections_.SectionIteratorNext(it)) sections_.CloseSection(*s);
  sections_.PurgeClosedSections();
}

bool TEditionDocument::DoIdle(IdlePhase phase) {
  CheckSubscribers();
  return TFileBasedDocument::DoIdle(phase);
}

void TEditionDocument::RunMenuCommand(CommandNumber command) {
  if (command == cSubscribeTo) {
    SubscribeToEdition();
    return;
  }
  TFileBasedDocument::RunMenuCommand(command);
}

void TEditionDocument::PrepareMenus() {
  TFileBasedDocument::PrepareMenus();
  Enable(cSubscribeTo, true);
}

void TEditionDocument::WatchSubscribers() {
  if (watching_) return;
  TApplication* app = GetApplication();
  // watching_ stays false here, so the next subscriber tries again once there is an application.
  if (!app) return;
  SetIdleFreq(static_cast<std::int32_t>(kSubscriberCheckTicks));
  app->InstallCohandler(this, true);
  watching_ = true;
}

}  // namespace fw
