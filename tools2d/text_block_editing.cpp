#include "tools2d/text_block_editing.h"

#include "tools2d/text_block_tool.h"

// Stand-in until the floating text editor exists: the block opens in no
// editor.
void OpenTextBlockEditor(TTextTool&, tb::Handle, const tb::Point*) {}
void BeginNewTextBlockEdit(TTextTool&, tb::Handle*) {}
