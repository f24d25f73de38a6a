// TUnDo: the one level of undo of a drawing's element edits, kept in a
// temporary file. An edit records each element before it changes it (its
// list position and its element tree); elements the edit appends are found
// behind the undo marks of the two lists. Undo puts the copies back, throws
// the appended elements away and redraws the area involved.
#pragma once

#include <cstdint>

#include "document/update_area.h"
#include "platform/framework/object.h"
#include "platform/memory/memory.h"
#include "platform/text/pstring.h"

namespace fw {
class TCommand;
}
class TLayerG;
class TLayerHandler;
class TToolHandler;

inline constexpr std::uint32_t kUnDoFileType = 0x556E446F;     // 'UnDo'
inline constexpr std::uint32_t kUnDoFileCreator = 0x5A554449;  // 'ZUDI'
inline constexpr const char* kUnDoFilePrefix = "VRELUnDoFile";

class TUnDo : public fw::TObject {
  ORB_FW_DECLARE_CLASS(TUnDo)
 public:
  TUnDo();
  TUnDo(const TUnDo&) = delete;
  TUnDo& operator=(const TUnDo&) = delete;

  // Keeps the tool handler that writes and reads the element trees.
  void InitUnDo(TToolHandler* tools) { toolHandler = tools; }
  // Makes and opens the undo file in the private temporary folder: owner
  // only, created exclusively (a name in use takes the next number).
  // Raises the file system's failure when it cannot.
  void OpenFile();
  // Starts recording an edit of the store: the file is rewritten from its
  // start and both lists note their lengths as undo marks.
  void Begin(TLayerHandler* store);
  // Starts an edit that may record nothing (a tool whose dialog is
  // cancelled, a view tool): as Begin, but the step the file held is kept
  // aside until EndTentative.
  void BeginTentative(TLayerHandler* store);
  // Ends the edit BeginTentative started: when it recorded nothing, the
  // step before it is undoable again, and so is the command that made it.
  void EndTentative();
  // Records the element before it changes. It must stand at the cursor of
  // its list (the 3D list when in3D), which gives the recorded position.
  // Nothing is written, and nothing counted, without an open write context.
  void RecordElement(tb::Handle element, bool in3D);
  // Opens a context on the file for writing (kStreamWrite) or reading; the
  // writes of a batch are buffered and reach the file when it closes.
  void BeginBatch(std::int32_t mode);
  // Closes the batch's context, flushing what it wrote; safe to call when
  // none is open.
  void EndBatch();
  // Puts the recorded elements back, discards what the edit appended and
  // redraws; then nothing is left to undo.
  void Undo(TLayerHandler* store);
  // Closes the file and deletes it.
  void CloseAndDelete();
  // The list is being freed: the record no longer names it (an undo then
  // has nothing of it to put back).
  void ForgetList(const TLayerG* list);

  bool IsOpen() const { return file != 0; }
  // The undo file's full path (empty when none is open).
  std::string FilePath() const;

  // ---- Fields ----
  bool enabled = true;
  std::int32_t folder = 0;
  std::int16_t volume = 0;
  std::int16_t file = 0;
  tb::Str255 fileName;
  std::int32_t recordCount = 0;
  // The bytes the counted records take in the file, from its start.
  std::int32_t recordedBytes = 0;
  bool hasRecords = false;
  TLayerG* list2D = nullptr;
  TLayerG* list3D = nullptr;
  TToolHandler* toolHandler = nullptr;
  std::int16_t streamContext = 0;  // depth of the open context, 0 none
  std::int32_t batchMode = 0;
  UpdateArea area;  // what the recorded elements covered before the change

 private:
  // The step the file held when a tentative edit began, while it can still
  // come back: nothing has been written over it and nothing undone since.
  struct EarlierStep {
    bool pending = false;
    std::int32_t recordCount = 0;
    std::int32_t recordedBytes = 0;
    bool hasRecords = false;
    TLayerG* list2D = nullptr;
    TLayerG* list3D = nullptr;
    std::int32_t mark2D = 0;
    std::int32_t mark3D = 0;
    UpdateArea area;
    fw::TCommand* command = nullptr;
    bool commandCanUndo = false;
  };
  EarlierStep earlier_;
};

// The undo object that RecordElementForUndo records into: set by the walks
// that edit elements before they hand elements to element operations.
inline TUnDo* gCurrentUndo = nullptr;

// The callback handed to element operations: records the element into the
// current undo object (in the 3D list when its kind is shown in 3D).
void RecordElementForUndo(tb::Handle element, void* userData);
