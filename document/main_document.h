// The drawing document (TMainDocument): one object per open drawing. It owns
// the layout, the six drawing spaces with their shared 3D list, the tool
// handler, the drawing context, the attribute tables, the 3D display, the
// symbol-table blocks, the layer universes and the information record.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "document/document_parts.h"
#include "platform/framework/document.h"
#include "platform/framework/edition_document.h"
#include "platform/memory/memory.h"
#include "platform/text/pstring.h"

namespace fw {
class TWindow;
}
class TLayOut;
class TLayOutLinks;
class TLayerHandler;
class TLayerG;
class TLayersUniverseList;
class TToolHandler;
struct DrawingSectionRecord;

inline constexpr fw::OSType kDrawingDataKind = 0x4F624472;  // 'ObDr'
inline constexpr fw::OSType kDrawingCreator = 0x51756272;   // 'Qubr'
inline constexpr std::uint32_t kInformationTag = 0x56312E30;
inline constexpr std::int32_t kInformationRecordSize = 60;
inline constexpr std::int16_t kSpaceCount = 6;
inline constexpr std::int16_t kAttributeTableCount = 8;
// Messages of the question asked before closing a changed drawing.
inline constexpr std::int16_t kSaveChangesMessage = 131;
inline constexpr std::int16_t kSaveChangesEnd = 132;
inline constexpr std::int16_t kSaveChangesQuitting = 133;

// The document that can publish and subscribe: the framework's.
using TEditionDocument = fw::TEditionDocument;

#pragma pack(push, 1)

// The display-state block, stored with the drawing.
struct DisplayStateBlock {
  std::uint8_t otherListShown = 0;
  std::uint8_t otherListReadOnly = 0;
  std::int16_t documentMode = 1;  // 1 drafting, 2 modelling, 3 3D view
  std::uint8_t layerOrder = 1;
  std::uint8_t greyLockedLayers = 0;
  std::uint8_t thirdDisplayFlag = 0;
  std::uint8_t reserved = 0;
  std::int16_t reservedWord = 0;
};
static_assert(sizeof(DisplayStateBlock) == 10);

#pragma pack(pop)

// The choices of the last import or export; the first field is the format
// index of the last export, the second the save scope.
struct ExchangeSettings {
  std::int16_t kind = 1;
  std::int16_t saveScope = 1;
  // The format's options as the export dialogs leave them: a colour
  // limit, a quality, the resolution in dots per inch, a flag word and a
  // compression word.
  std::int16_t colourLimit = 255;
  std::int16_t quality = 30;
  std::int16_t resolution = 72;
  std::int16_t optionFlags = 0;
  std::int16_t compression = 4;
  // The last import's format index.
  std::int16_t importFormat = 14;
  // The text export's check boxes 'Flip', 'Inde' and 'AbRe', its
  // coordinates choice (the pop-up's item - 1; the preferences give the
  // first value), libraries and platform items.
  std::uint8_t textFlip = 1;
  std::uint8_t textIndex = 1;
  std::uint8_t textAbsolute = 1;
  std::int32_t textCoordinates = 0;
  std::int16_t textLibraries = 1;
  std::int16_t textPlatform = 2;
  // The text import's check boxes 'Flip' and 'Laye'. The import flips as
  // the export does by default, so that a round trip keeps the drawing's
  // orientation.
  std::uint8_t importFlip = 1;
  std::uint8_t importLayers = 1;
  // The DWG/DXF exchange's codes: the unit (1 metres, 2 centimetres,
  // 3 millimetres, 6 inches) and the version (4 AC1009, 5 AC1012, 6 AC1014,
  // 7 AC1015), the export's flip and the import's "Black
  // background" choice (off in a new drawing: drawings show on white paper,
  // where colour 7 is black).
  std::int32_t dwgUnit = 6;
  std::int16_t dwgVersionCode = 7;
  std::uint8_t dwgFlip = 1;
  std::uint8_t dwgBlack = 0;

  bool operator==(const ExchangeSettings&) const = default;
};

// The text description's own settings, which the text-format export sets
// before it asks the stores for their descriptions.
struct TextFormatSettings {
  // 1: the layout's number format is fixed while the text is written (the
  // header then names the second format).
  std::int32_t unitsFormat = 0;
  // Names the second pair of unit-name forms in the header.
  std::uint8_t secondUnitNames = 0;
  // Set while the symbol definitions of a list are written.
  std::uint8_t writingDefinitions = 0;
  // Indents the lines by their nesting depth.
  std::uint8_t indentedText = 1;
};

class TMainDocument;

// Makes the attribute tables of a new document: answers the one object that
// owns them (freed with the document) and fills the eight slots, in the
// slot order of TMainDocument::attributeTables, with tables it owns. The
// attribute tables' unit installs it at start-up; without one a document's
// slots stay null. Answers the procedure installed before.
using AttributeTablesMaker =
    fw::TObject* (*)(TMainDocument& document,
                     std::array<fw::TObject*, kAttributeTableCount>& slots);
AttributeTablesMaker SetAttributeTablesMaker(AttributeTablesMaker maker);
// Deletes the user entries of a document's attribute tables when its
// contents are released; installed with the tables' maker. Answers the
// procedure installed before.
using UserAttributeEntriesClearer = void (*)(TMainDocument& document);
UserAttributeEntriesClearer SetUserAttributeEntriesClearer(UserAttributeEntriesClearer clearer);

class TMainDocument : public TEditionDocument {
  ORB_FW_DECLARE_CLASS(TMainDocument)
 public:
  TMainDocument();
  ~TMainDocument() override;
  TMainDocument(const TMainDocument&) = delete;
  TMainDocument& operator=(const TMainDocument&) = delete;

  // Initialises the framework part with the data kind and creator, then the
  // symbol-table blocks, the parts, the tool list and the information record.
  void InitMainDocument(fw::OSType dataKind, fw::OSType creator);
  void CreateDocumentParts();
  // Creates the document's own 93 tools (kinds 0..92) once, after the tool
  // handler and the 3D display exist and before the views are built.
  void BuildToolList();
  // Creates the six spaces into `slots` (sharing `shared3D`, or a new 3D
  // list when none); answers space 1.
  TLayerHandler* CreateDrawingSpace(std::array<TLayerHandler*, kSpaceCount>& slots,
                                    TLayerG* shared3D, TUnDo* undoRecorder, TLayOut* layout,
                                    TToolHandler* tools, TShow3D* display);
  // Makes space n (1..6) current while the document has an active view.
  void ActivateSpace(std::int16_t n);

  // ---- Answers to the rest of the system ----------------------------------
  virtual bool AlwaysFalse() const { return false; }
  virtual bool IsDrafting2D() const { return displayState.documentMode == 1; }
  virtual bool IsMode2() const { return displayState.documentMode == 2; }
  virtual bool WorksIn3D() const;
  virtual bool KeepsPendingAction(std::int16_t command) const;
  // A drawing view of the document is active, or a shown drawing view of
  // the document is the layout's current view.
  bool HasActiveDrawingView() const;
  DocumentDrawingView* ActiveDrawingView() const;
  TLayerHandler* Space(std::int16_t n) const { return spaces.at(std::size_t(n - 1)); }

  // ---- Framework operations -------------------------------------------------
  void DoRead(fw::TFile& file, bool forPrinting) override;
  // Builds the drawing window of the document mode (the argument is not
  // used). Without the drawing views installed the drawing shows in a plain
  // document window titled with its name.
  void BuildWindows(bool forPrinting) override;
  // A new name (a save under another name) retitles the drawing's windows.
  void SetTitle(const std::string& title) override;
  // Selects the selection tool, closes every window and clears the front
  // document when it was this one.
  void CloseAllWindows() override;
  // Every window refreshes, then the drawing windows come to the front.
  void RefreshWindows() override;
  // The change count as the drawing keeps it: a 16-bit count.
  bool UnsavedChanges() const override { return static_cast<std::int16_t>(GetChangeCount()) != 0; }
  // Events go straight to the basic handler, past the framework document.
  void RespondToEvent(fw::EventNumber eventNumber, fw::TEventHandler* source,
                      const tb::EventRecord* event) override {
    fw::TEventHandler::RespondToEvent(eventNumber, source, event);
  }

  // ---- Drawing windows (document_windows.cpp) ------------------------------
  // Builds the window of mode m (1..3) from template 2000 into slot m;
  // raises the framework's failure when the template makes no window.
  fw::TWindow* BuildDrawingWindow(std::int16_t mode);
  // Commands 870 to 872 (n = 0..2): closes the window of mode n + 1 when it
  // is open, else builds, opens and raises it.
  void ToggleDocumentWindow(std::int16_t n);
  // The 3D display window: the one window of mode 3 (slot 3), null when it
  // is not open. A drafting or modelling window switched to its 3D pane is
  // not it.
  fw::TWindow* DisplayWindow() const;
  // Brings the 3D display window forward, or builds, opens and raises the
  // window of mode 3 as command 872 does; a display window switched to a
  // 2D mode meanwhile shows its 3D pane again. Answers whether the display
  // window is open afterwards.
  bool OpenDisplayWindow();
  // Tiles the open drawing windows in the MDI client; focus 0 or the mode
  // of a new window (which is not raised here).
  void TileDocumentWindows(std::int16_t focus);
  // Brings the windows to the front in the order slot 3, 2, 1.
  void RaiseDocumentWindows();
  // Command 30000 + i: the i-th drawing window from the front.
  void RaiseDrawingWindowByNumber(std::int16_t command);
  void BuildDocumentWindowTitle(fw::TWindow& window);
  // Ties the views of a newly built window to the document's parts.
  void LinkWindowViews(fw::TWindow* window);
  // The frontmost open floating window whose kind number is `kind` (the
  // attribute tear-off windows: the kind they show), or null.
  fw::TWindow* FindFloatWindowByKind(std::int16_t kind) const;
  // The current palette shows the current tool pressed and redraws;
  // counted in the refresh marks.
  void RefreshToolPaletteView();
  // The window slot a window sits in (1..3), 0 when none.
  std::int16_t DrawingWindowSlot(const fw::TWindow* window) const;
  // Forgets a window that closes (its slot and the current window).
  void ForgetDrawingWindow(const fw::TWindow* window);
  void ShowWindowsAfterOpening(bool forPrinting) override;
  // 1 save, 2 cancel, 3 do not save (the buttons answer 1, 3 and 2).
  std::int16_t AskToSaveChanges(bool quitting) override;
  // Frees the spaces, the universes, the symbol definitions and the user
  // attribute entries. During a revert a fresh universe list and six empty
  // spaces (with the kept undo recorder) take their place, so that the file
  // is read into a document like a new one; otherwise no space is left.
  void ReleaseContents() override;
  // Throws the changes away and reads the file again: a file that cannot be
  // opened fails before anything is touched; the drawing windows close
  // (mode 3, 2, 1), the contents are read again and the windows are built
  // and shown anew. The revert command runs it.
  void Revert();
  void RevertFromFile() override { Revert(); }
  // True only while the framework's revert runs inside Revert.
  bool reverting = false;
  fw::TFile* CreateFileObject() override;
  // The conversion step of opening, for a document already read (showing
  // the windows of an opened drawing runs it): a drawing of the older
  // variant takes its file's name and is saved under the name the save-as
  // dialog gives (cancelling keeps it as read). Nothing for a
  // current-variant drawing.
  void ConvertOlderVariant();
  // A document read from an older-variant file keeps its name; others get
  // the framework's next untitled name.
  void MakeUntitledTitle() override;

  // The body of a read: the native drawing reader (ReadFromFile). Runs
  // with the reading flag set.
  virtual void ReadDrawing(fw::TFile& file, bool forPrinting);

  // ---- The native drawing file (native_file.cpp) ------------------------------
  // With no file: the counting pass, which only measures. With a file: one
  // pass that hands the bytes to the file a block at a time and puts the
  // header's length and directory offset in place at the end. False when the element lists held
  // invalid elements (alert shown, nothing written).
  bool WriteToFile(fw::TFile* file);
  using TEditionDocument::ReadFromFile;
  // Reads a drawing file into this new document; false when its tag is not
  // a drawing's (alert shown). Failures are passed on.
  bool ReadFromFile(fw::TFile& file);
  // The size last written or read (no pass of its own).
  std::int64_t DoNeedDiskSpace(const fw::TFile& file) override;
  void DoWrite(fw::TFile& file, bool makingCopy) override;
  // The document's save (file_handler.cpp): validation, save scope, block
  // preparation, the framework's save, release.
  virtual void SaveDrawingFile(fw::CommandNumber command);
  fw::TFileHandler* CreateFileHandler() override;
  // Save (30), save as (32) and save as template (33) run through the
  // drawing's own save command.
  void RunMenuCommand(fw::CommandNumber command) override;
  // The switch over the document's command numbers (command_dispatch.cpp);
  // false when no case, range or tool takes the number.
  bool DoDocumentCommand(std::int16_t command);
  // Enables, checks and retitles the menus from the document's state
  // (menu_enabling.cpp).
  void PrepareMenus() override;
  // The drawing and snap keys (drawing_keys.cpp).
  void RespondToKeyDown(const tb::EventRecord& event) override;

  // ---- Editions (edition_document.cpp) ----------------------------------------
  fw::OSType EditionFormat() const override { return 0x50494354; }  // 'PICT'
  std::int16_t EditionFormatKind() const override { return 3; }
  bool EditionStateFirst() const override { return IsDrafting2D(); }
  bool EditionStateSecond() const override { return IsDrafting2D(); }
  void WriteSectionData(fw::OSType format, fw::TSection& section, fw::TEditionWriter& w) override;
  void ReadSectionData(fw::OSType format, fw::TSection& section, fw::TEditionReader& r,
                       std::int32_t n) override;
  std::string DefaultEditionName() override;
  void ReportSectionProblem(fw::TSection& section) override;
  fw::TSection* SelectedSectionObject() override;
  void ShowSection(fw::TSection& section) override;
  void SectionAdded(fw::TSection& section) override;
  void ReadEditionSection(fw::TSection& section) override;
  void MarkSubscribedLayers(fw::TSection& section) override;
  // Publishing takes the document's edition format ('ObDr') and runs the
  // framework's publish.
  bool PublishSelection() override;
  // The program's records of the sections (their frames, stores and
  // edition records), owned here.
  std::vector<std::unique_ptr<DrawingSectionRecord>> sectionRecords;
  fw::OSType editionFormat = 0x4F624472;     // 'ObDr'
  fw::OSType readingScrapType = 0x4F624472;  // 'ObDr' between reads
  std::int16_t editionCounter = 1;
  // Whether the edition frames are drawn (their borders and marks).
  bool showEditionFrames = true;

  void* auxiliaryView = nullptr;  // not owned
  void* view3D = nullptr;         // not owned
  TLayOut* layout = nullptr;
  // What the layout reaches of the document; set into layout->links while
  // both exist.
  std::unique_ptr<TLayOutLinks> layoutLinks;
  TShow3D* show3D = nullptr;
  TLayerHandler* currentSpace = nullptr;
  std::array<TLayerHandler*, kSpaceCount> spaces{};
  TToolHandler* toolHandler = nullptr;
  TVQuickDraw* drawingContext = nullptr;
  // Materials, colours, line weights, line heads, line types, fill
  // patterns, hatches, element classes; owned by attributeTableSet. Null
  // when no maker of tables is installed.
  std::array<fw::TObject*, kAttributeTableCount> attributeTables{};
  fw::TObject* attributeTableSet = nullptr;
  TUnDo* undo = nullptr;
  // The name of the element the next sweep takes as its section (chosen in
  // the sweep sections window); empty: none.
  tb::Str31 sweepSectionName;
  // The element chosen there when it has no name to be found by (not kept
  // with the document); none otherwise.
  tb::Handle sweepSectionElement;
  std::uint32_t totalLength = 0;
  bool reading = false;
  // The drawing first shows at the zoom and view centre its layout holds
  // (a drawing read from a file) rather than at its drawing scale around
  // the origin (a new drawing).
  bool keepZoom = false;
  std::uint32_t symbolCount2D = 0;
  std::uint32_t symbolCount3D = 0;
  tb::Handle symbolRecords2D;
  tb::Handle symbolRecords3D;
  DisplayStateBlock displayState;
  std::int16_t xrefDisplay = 1;
  std::int16_t currentUniverse = 0;
  TLayersUniverseList* universes = nullptr;
  bool universesReady = true;
  bool universeMenuStale = false;
  void* selectionObject = nullptr;
  // The selected element the menu preparation found last (the element the
  // single-element commands act on); none when nothing is selected.
  tb::Handle selectedElement;
  ExchangeSettings exchangeSettings;
  TextFormatSettings textFormat;
  // The command that started the last save: 30 save, 33 save as or export.
  std::int16_t saveMode = 0;
  // What the element stores record of their redraws, one for each drawing
  // window slot (the drawing window owns it); not owned.
  std::array<DocumentDrawingView*, 3> documentViews{};
  // The drawing windows by mode (slot k - 1 for mode k) and the window
  // whose views the document addresses; not owned.
  std::array<fw::TWindow*, 3> drawingWindows{};
  fw::TWindow* currentDrawingWindow = nullptr;
  bool tablesResolved = true;
  tb::Str31 name;
  std::uint8_t viewFlag = 0;
  std::uint32_t skippedReferences = 0;
  std::int16_t olderVariant = 0;
  tb::Handle blockDirectory;
  std::uint32_t directoryOffset = 0;
  tb::Handle previewPicture;
  tb::Handle informationRecord;
  std::array<tb::Handle, 7> viewListBlocks{};
  // Where each view-list block's elements stand: the list it shows and
  // their slots in it. While the lists are written, the writer notes the
  // file positions of such a list's elements by slot, so that the block
  // takes them without looking each element up again.
  struct ViewListSource {
    const TLayerG* list = nullptr;
    std::vector<std::int32_t> slots;
    std::vector<std::int32_t> positions;  // by slot; -1: not written
  };
  std::array<ViewListSource, 7> viewListSources{};
  std::uint32_t xrefBlockCount = 0;
  tb::Handle xrefBlocks;
  // True once the element references of the view-list and reference blocks
  // have been turned into file positions, which happens once a build.
  bool blockElementsTranslated = false;
  tb::Handle attributeTablesBlock;
  // Blocks and sections kept as read until their owners exist; written
  // back in their places.
  std::vector<std::uint8_t> keptToolSection;     // empty: a new document's
  std::vector<std::uint8_t> keptDisplaySection;  // empty: u32 0
  tb::Handle keptAttributeTables;                // 'HASN' 1 as read
  tb::Handle printSettings;                      // 'PRNT' 1, 256 bytes
  // The library-index lists ('LIBL' 3 and 4) of a save: capacity and
  // count of 44-byte entries each.
  std::array<tb::Handle, 2> libraryIndex{};
  std::array<std::int32_t, 2> libraryIndexCapacity{};
  std::array<std::int32_t, 2> libraryIndexCount{};
  // The table positions the symbol definitions carry while the tables are
  // written or read (handle id, +i for table 2, -i for table 3; 2 or 3
  // once resolved).
  std::vector<std::pair<std::uint32_t, std::int32_t>> definitionMarkers;
  std::int32_t DefinitionMarker(tb::Handle definition) const;
  void SetDefinitionMarker(tb::Handle definition, std::int32_t marker);

 private:
  void ReleaseParts();
};

// Sets the document's reading flag for a scope and puts the previous value
// back when it is left, failure included.
class DocumentReadingScope {
 public:
  DocumentReadingScope(TMainDocument& document, bool value)
      : document_(document), previous_(document.reading) {
    document.reading = value;
  }
  ~DocumentReadingScope() { document_.reading = previous_; }
  DocumentReadingScope(const DocumentReadingScope&) = delete;
  DocumentReadingScope& operator=(const DocumentReadingScope&) = delete;

 private:
  TMainDocument& document_;
  bool previous_;
};
