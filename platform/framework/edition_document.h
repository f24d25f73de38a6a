// The edition document: a file-based document that publishes parts of
// itself to edition files and subscribes to editions other documents (or
// other programs) published. It keeps the document's sections, the
// designator the program hands it for the next publish, and the hooks the
// program's document overrides to write and read a section's data.
//
// Publishing asks for an edition file (the save dialog, kind "Orbidraft
// edition (.oed)"), makes a publisher section for the current designator
// and writes the formats the document offers, in their order, through
// WriteSectionData. Saving the document writes every publisher section
// again. Subscribing asks for an edition file (the open dialog filtered to
// editions, with one extra check box "Published layers only"), makes a
// subscriber section and reads it. At idle, at most once a second, every
// subscriber compares its file's modification time with the one it read;
// a newer file sets its state to -1, and the section is read again.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/framework/document.h"
#include "platform/framework/edition_file.h"
#include "platform/framework/edition_sections.h"

namespace fw {

// The alert list of the edition messages and the item of a section that
// could not be read.
inline constexpr std::int16_t kEditionAlertList = 162;
inline constexpr std::int16_t kSectionProblemItem = 28;
// The item list of the subscribe dialog's extra items.
inline constexpr std::int16_t kSubscribeItemList = 5791;
// Ticks between two looks at the subscribers' files (a second).
inline constexpr std::uint32_t kSubscriberCheckTicks = 60;
// The command that subscribes to an edition (the Edit menu's "Subscribe
// To...").
inline constexpr CommandNumber cSubscribeTo = 602;

// What the document writes a section's data through.
class TEditionWriter {
 public:
  void Write(const void* data, std::size_t n);
  const std::vector<std::uint8_t>& Bytes() const { return bytes_; }
  std::vector<std::uint8_t> Take() { return std::move(bytes_); }

 private:
  std::vector<std::uint8_t> bytes_;
};

// What the document reads a section's data from: reads never pass the end
// of the format's bytes.
class TEditionReader {
 public:
  explicit TEditionReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  // False, with nothing read, when fewer than n bytes are left.
  bool Read(void* out, std::size_t n);
  std::size_t Remaining() const { return bytes_.size() - at_; }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t at_ = 0;
};

// The dialogs of the edition commands. The defaults run the file dialog;
// tests and the headless host install their own.
struct EditionDialogs {
  // The file to publish to, from a default name; nothing when cancelled.
  std::function<std::optional<std::filesystem::path>(const std::string& defaultName)> publish;
  // The edition to subscribe to; `publishedLayersOnly` runs when the extra
  // check box is checked. It is empty, and the box dimmed, unless exactly
  // one section is selected. Nothing when cancelled.
  std::function<std::optional<std::filesystem::path>(
      const std::function<void()>& publishedLayersOnly)>
      subscribe;
};
// Installs the dialogs (an empty member keeps the file dialog); answers
// the ones installed before.
EditionDialogs SetEditionDialogs(EditionDialogs dialogs);

// The check box of the subscribe dialog.
inline constexpr const char* kPublishedLayersOnlyText = "Published layers only";
// The file kind of the edition dialogs.
inline constexpr const char* kEditionFileKindText = "Orbidraft edition (.oed)";

class TEditionDocument : public TFileBasedDocument {
  ORB_FW_DECLARE_CLASS(TEditionDocument)
 public:
  TEditionDocument() = default;
  ~TEditionDocument() override;

  TEditionSections& Sections() { return sections_; }

  // ---- The designator operation ---------------------------------------------
  // The program names what the next publish takes; none clears it.
  void SetDesignator(std::unique_ptr<TSectionDesignator> designator);
  TSectionDesignator* CurrentDesignator() const { return designator_.get(); }
  // Set by a publish that made a section.
  bool newSection = false;

  // ---- What the program's document answers ----------------------------------
  virtual OSType EditionFormat() const { return 0x50494354; }  // 'PICT'
  virtual std::int16_t EditionFormatKind() const { return 3; }
  virtual bool EditionStateFirst() const { return true; }
  virtual bool EditionStateSecond() const { return true; }
  // The formats a publisher writes, in the file's order.
  virtual std::vector<OSType> PublishedFormats() const;
  // Writes a section's data of one format (nothing: the format is left out).
  virtual void WriteSectionData(OSType /*format*/, TSection& /*section*/, TEditionWriter& /*w*/) {}
  // Reads a section's data of one format, n bytes.
  virtual void ReadSectionData(OSType /*format*/, TSection& /*section*/, TEditionReader& /*r*/,
                               std::int32_t /*n*/) {}
  // A section was just added (published, subscribed or read back with the
  // document): the program gives it its record here.
  virtual void SectionAdded(TSection& /*section*/) {}
  // The name offered for a new edition.
  virtual std::string DefaultEditionName();
  // The section of the current designator that the user asked to take a
  // subscription's published layers only; nothing here.
  virtual void MarkSubscribedLayers(TSection& /*section*/) {}
  // Reading a section came to nothing (or the section asks to be read
  // again, state -1).
  virtual void ReportSectionProblem(TSection& section);
  // Hands a section the document could not deal with to the section list:
  // it is closed.
  virtual void ForwardToSectionList(TSection& section);
  // The selected section for subscribing; none here.
  virtual TSection* SelectedSectionObject() { return nullptr; }
  // Shows the part of the document a section stands for; nothing here.
  virtual void ShowSection(TSection& /*section*/) {}

  // ---- Commands ------------------------------------------------------------
  // Publishes the current designator: asks for the file, then PublishTo.
  // False when cancelled or nothing was published.
  virtual bool PublishSelection();
  // Makes a publisher section for the current designator and writes its
  // edition; the section (or null, with no section left, when writing failed
  // or the document wrote no data). Sets newSection.
  TSection* PublishTo(const std::filesystem::path& path);
  // Writes a publisher section's edition again (a save).
  std::int16_t WritePublisher(TSection& section);
  // Writes every publisher section again; answers the first error.
  std::int16_t UpdatePublishers();

  // Subscribes: asks for the edition, then SubscribeTo.
  virtual TSection* SubscribeToEdition();
  // Makes a subscriber section for the edition file and reads it.
  TSection* SubscribeTo(const std::filesystem::path& path, std::int32_t identifier = 0);

  // Adds a section read back with the document (not read now): the
  // section keeps its identifier; a subscriber is watched from now on.
  TSection& AdoptSection(SectionKind kind, const std::string& path, std::int32_t identifier);

  // Reads a section's edition file and hands each format to
  // ReadSectionData (state 2 while it runs, then 0 unless the document set
  // another). A file that cannot be read reports the problem.
  virtual void ReadEditionSection(TSection& section);

  // The idle look at the subscribers' files: at most once a second, a
  // section whose file changed since it was read is set to
  // -1 and read again. Answers the number of sections read.
  std::int32_t CheckSubscribers(bool force = false);

  // Closes every section (the document goes away).
  void CloseAllSections();

  bool DoIdle(IdlePhase phase) override;
  // cSubscribeTo subscribes; the rest goes to the file-based document.
  void RunMenuCommand(CommandNumber command) override;
  void PrepareMenus() override;

  // The modification time a section's file had when it was read.
  static std::optional<std::filesystem::file_time_type> FileTime(const std::string& path);

 protected:
  // Joins the application's idle handlers while it has subscribers.
  void WatchSubscribers();

 private:
  TEditionSections sections_;
  std::unique_ptr<TSectionDesignator> designator_;
  std::chrono::steady_clock::time_point lastCheck_{};
  bool checked_ = false;
  bool watching_ = false;
  std::vector<std::pair<std::int32_t, std::filesystem::file_time_type>> readTimes_;
  std::optional<std::filesystem::file_time_type> ReadTime(const TSection& section) const;
};

}  // namespace fw
