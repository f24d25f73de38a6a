// Creating, deleting, renaming, moving and copying files and folders, and
// their Finder information.
#pragma once

#include <cstdint>

#include "platform/files/file_spec.h"

namespace tb {

// Creates an empty file. The type is read back from the name's extension and
// the creator is not kept (file_types.h). -48 when the name is taken.
OSErr FSpCreate(const FSSpec& spec, OSType creator, OSType fileType, std::int16_t scriptTag);
// Creates a folder and answers its id. -48 when the name is taken.
OSErr FSpDirCreate(const FSSpec& spec, std::int16_t scriptTag, std::int32_t* createdDirID);
// Deletes a file or an empty folder. -43 missing, -47 open or not empty.
OSErr FSpDelete(const FSSpec& spec);
// Renames in place. -48 when the new name is taken, -37 for a bad new name.
OSErr FSpRename(const FSSpec& spec, std::string_view newName);
// Moves an item into another folder (named by `dest`, the folder's own
// specification), keeping its name. -48 when the folder already holds that
// name, -43 missing item, -120 missing folder.
OSErr FSpCatMove(const FSSpec& source, const FSSpec& dest);
// True when the item exists.
bool FSpExists(const FSSpec& spec);

// The type comes from the name's extension; a template is stationery.
OSErr FSpGetFInfo(const FSSpec& spec, FInfo* info);
// Nothing of Finder information is kept; answers whether the file exists.
OSErr FSpSetFInfo(const FSSpec& spec, const FInfo& info);

// The size of the chunks a copy moves.
inline constexpr std::int32_t kFileCopyBufferSize = 131072;

// Copies the data of `source` into `dest`: the destination is deleted and
// created again, then filled in chunks. Copying a file onto itself does
// nothing and answers 0. On a failure the partial destination is removed and
// the first error is answered.
OSErr FSpFileCopy(const FSSpec& source, const FSSpec& dest);

}  // namespace tb
