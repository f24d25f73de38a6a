/* The records that pass between the program, the filter engine module
 * "ISGDI32.DLL", the type-detection module "IMSTYPE.DLL" and the filter
 * modules ("imCGM2.flt", "ibPNG2.flt" ...). The modules are shared objects
 * in the filter folder, loaded at run time; every entry they export has C
 * linkage. Fields keep the interface's order. Handles and pointers have this
 * system's width, so the documented byte offsets hold for the 16- and 32-bit
 * fields only; the element record's 16-byte header, the 24-byte points and
 * the parameter layouts of the element stream are exact (little-endian).
 * Shared by the program (exchange/filters) and the modules (filters/). */
#ifndef ORBIDRAFT_FILTER_ABI_H
#define ORBIDRAFT_FILTER_ABI_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Filled by the dispatcher before every operation. */
typedef struct FilterAppInfo {
  int16_t size; /* 36 */
  uint32_t frameWindow;
  uintptr_t instance;         /* owner of callback addresses */
  uintptr_t resourceInstance; /* resource owner */
  uint32_t words[4];          /* all 0; [1] to the parameter block, [2] to the driver record */
  uint32_t statusWindowWord;  /* 0: no status window, no message boxes */
} FilterAppInfo;

/* The engine's progress callbacks. Import: (user data, type, kind, value,
 * ...): type 0 kind -2 begins a run, type 0 kind 0 reports the position. */
typedef int32_t (*FilterProgressProc)(uint32_t userData, int32_t type, int32_t kind, int32_t value,
                                      int32_t a, int32_t b, int32_t c);
/* The program's driver entry: (reserved, message, data, reserved). */
typedef int32_t (*FilterDriverProc)(uint32_t reserved, int32_t message, void* data,
                                    uint32_t reserved2);

/* Driver messages. */
enum {
  kFilterDriverOpen = 0,
  kFilterDriverElement = 2,
  kFilterDriverClose = -1,
  kFilterDriverVersion = -2
};

typedef struct FilterDriverRecord {
  int16_t kind;                 /* 2 import, 0 export */
  void* statusInfo;             /* export: the FilterStatusInfo block */
  FilterProgressProc progress;  /* EngineImportProgress / EngineExportProgress */
  void* outputDriver;           /* export: the filter's "dd_entry" */
  uint32_t applicationWord;     /* the third application word */
  FilterDriverProc driverEntry; /* import: FilterDriverEntry */
} FilterDriverRecord;

/* The parameter block of "ImportFile" (and of an export run). */
typedef struct FilterImportParams {
  uint32_t reserved;
  uintptr_t importSetup; /* import: the setup handle */
  uintptr_t exportSetup; /* export: the setup handle */
  const char* strings[3];
  FilterDriverRecord* driver;
  uint32_t applicationWord; /* the second application word */
} FilterImportParams;
typedef FilterImportParams FilterExportParams;

/* The progress record an open message points to. */
typedef struct FilterProgressRecord {
  uint32_t reserved;
  uint32_t userData;
  FilterProgressProc function; /* may be null */
} FilterProgressRecord;

/* The open message's record: the driver reads and writes these fields. */
typedef struct FilterDriverOpenRecord {
  uint8_t reserved[36];
  uint32_t replySize; /* in, written back */
  void* replyBuffer;  /* out: the driver's reply buffer */
  uint32_t workSize;  /* in, written back */
  FilterProgressRecord* progress;
  int32_t* capabilities; /* indexed by capability number */
} FilterDriverOpenRecord;

/* The capability array's length the engine hands to the driver. */
enum { kFilterCapabilityCount = 80 };

/* One element of the stream: 16-byte header, then the parameters. */
typedef struct FilterElementHeader {
  uint32_t id;     /* class * 256 + code */
  uint32_t length; /* parameter bytes after the header */
  uint8_t reserved[8];
} FilterElementHeader;

/* A point of the parameters: f64 x, f64 y, i16 flag, 6 bytes padding. */
typedef struct FilterPoint {
  double x;
  double y;
  int16_t flag;
  uint8_t padding[6];
} FilterPoint;

/* One row of the type-detection table: 8 in the low byte and the type
 * number in the top byte of `word`, then the filter's file name. The table's
 * size argument counts 8 bytes a row, as the interface fixes it. */
typedef struct FilterSnifferRow {
  uint32_t word;
  const char* fileName;
} FilterSnifferRow;

/* The entries the engine offers the filter modules of this system: a filter
 * opens a stream to the driver named in the parameter block, sends its
 * elements through it and closes it. A further module for another format
 * uses the same three calls. */
typedef void* (*FilterStreamOpenProc)(const FilterImportParams* params);
typedef int32_t (*FilterStreamElementProc)(void* stream, uint32_t id, const void* parameters,
                                           uint32_t length);
typedef void (*FilterStreamProgressProc)(void* stream, int32_t position); /* 0..1000 */
typedef int32_t (*FilterStreamCloseProc)(void* stream);

/* A file as "ImportGR" and "ExportGR" take it: flag bits 0 to 4, two
 * reserved words, the native path at 12. */
typedef struct FilterFileInfo {
  uint32_t flags;
  uint32_t reserved;
  uint32_t word8;
  char path[260];
  uint32_t word272;
} FilterFileInfo;

/* The metafile record of the metafile route: the metafile's handle in the
 * first field, every other byte zero. */
typedef struct FilterMetafileRecord {
  void* handle;
  uint8_t reserved[24 - sizeof(void*)];
} FilterMetafileRecord;

/* A metafile handle addresses one malloc'd block: this head, then the
 * element records of the import stream (16-byte header, parameters) one
 * after the other. DeleteMetaFile frees it. */
typedef struct FilterMetafileHead {
  uint32_t magic;  /* kFilterMetafileMagic */
  uint32_t length; /* record bytes after the head */
} FilterMetafileHead;
enum { kFilterMetafileMagic = 0x4F4D4631 };

/* The progress routine handed with escape 25: (type, kind, value). */
typedef int32_t (*FilterMetafileProgressProc)(int32_t type, int32_t kind, int32_t value);
enum { kFilterEscapeProgress = 25 };

/* EscapeSetup id that hands a filter the engine module's handle. */
enum { kFilterEscapeEngineModule = 82 };

/* What an import module answers ("ImportFile", "ImportGR") for a file it
 * cannot read: missing, empty, cut, damaged, of another format, or asking
 * for more than the module makes. The dispatcher shows it as its status 32,
 * with the file's name. */
enum { kFilterFileUnreadable = 32 };

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
static_assert(sizeof(FilterElementHeader) == 16, "element header");
static_assert(sizeof(FilterPoint) == 24, "element point");
static_assert(offsetof(FilterDriverOpenRecord, replySize) == 0x24, "open record reply size");
static_assert(offsetof(FilterFileInfo, path) == 12 && offsetof(FilterFileInfo, word272) == 272,
              "file record");
static_assert(sizeof(FilterMetafileRecord) == 24, "metafile record");
#endif

#endif /* ORBIDRAFT_FILTER_ABI_H */
