// The reader of a text of lines and tab-separated words under the drawing
// import of the parametric text format: the next character, the next line,
// the next word of the line, and the item number of a word in one of the
// program's keyword lists. It reads the open file a kilobyte at a time,
// shows the progress of the read, and gives the drawing the space it had
// back when it is released.
//
// A line ends with a carriage return; a line feed alone also ends one, and
// a line feed right after a carriage return is skipped, so that files with
// CR, CR LF and LF line ends read alike.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/framework/object.h"

namespace fw {
class TFile;
}

class TMainDocument;

// Failure of a line of 16000 characters or more.
inline constexpr std::int16_t kTextLineTooLong = 48;
inline constexpr std::int32_t kMaxTextLineLength = 16000;
// The longest word handed out; longer words are cut.
inline constexpr std::size_t kMaxTextWordLength = 255;
// Progress message of the read (list 230).
inline constexpr std::int16_t kTextReadProgressMessage = 11;

class TReadTextFile : public fw::TObject {
  ORB_FW_DECLARE_CLASS(TReadTextFile)
 public:
  TReadTextFile() = default;
  // Gives the drawing its saved space back and ends the progress run.
  ~TReadTextFile() override;

  // Sets up for the drawing and the open file `fileRef` (read from its
  // start): the file's length from the file system (its error raised as a
  // failure), a progress run over the length, and the first kilobyte read.
  virtual void InitForDocument(TMainDocument* document, std::int16_t fileRef);
  // The same for a file of the framework (open for reading).
  void InitForDocumentFile(TMainDocument* document, const fw::TFile& file);
  // The same for a text in memory, which must outlive the reading.
  void InitForDocumentText(TMainDocument* document, std::span<const char> text);
  // The next character; false at the end of the text.
  virtual bool GetChar(char& c);
  // The next line, its end included, into the line buffer. False when the
  // text ended before the line's end (the characters read stand in the
  // buffer, closed by a carriage return). Raises 48 for a line of 16000
  // characters or more.
  virtual bool GetLine();
  // The next non-empty word of the line, cut to 255 characters; false when
  // the line holds no more words (a second tab in a row ends the words).
  virtual bool GetWord(std::string& word);
  // The item number (from 1) of the word in string list `list`, compared
  // without regard to letter case; 0 when no item equals it. Raises -108 when
  // the list is missing.
  virtual std::int16_t FindInList(std::int16_t list, const std::string& word);
  virtual void RefillBuffer();
  virtual void ResetBuffer();
  virtual void FreeBuffer();
  virtual void AllocBuffer();

  // Moves the cursor over tabs; answers how many it passed.
  std::int16_t SkipTabs();

  // The current line with its end, and the cursor in it.
  const std::vector<char>& Line() const { return line_; }
  std::int32_t LineLength() const { return lineLength_; }
  std::int32_t lineCursor = 0;
  std::int32_t lineNumber = 0;
  std::uint8_t atEnd = 0;
  // The current line's text without its end, for messages.
  std::string LineText() const;

 protected:
  TMainDocument* document_ = nullptr;
  std::int16_t fileRef_ = 0;
  std::int16_t savedSpace_ = 0;

 private:
  std::int32_t chunkSize_ = 0;
  std::int32_t bufferPosition_ = 0;
  std::int32_t fileLength_ = 0;
  // The file read: a file reference, a framework file or a text in
  // memory; the next byte.
  const fw::TFile* frameworkFile_ = nullptr;
  std::span<const char> text_;
  std::int32_t filePosition_ = 0;
  void StartReading(TMainDocument* document);
  std::vector<char> buffer_;
  std::vector<char> line_;
  std::int32_t lineLength_ = 0;
  bool progressBegun_ = false;
  // The last line ended with a carriage return (a line feed next is part
  // of its end).
  bool endedWithCR_ = false;
  // The lists asked for, upper-cased, loaded once each.
  std::unordered_map<std::int16_t, std::unordered_map<std::string, std::int16_t>> lists_;
  std::string key_;
};
