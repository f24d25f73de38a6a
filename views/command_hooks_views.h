// The drawing views' answers to the document's command switch (tools,
// views, text editors, posted attribute and tool commands).
#pragma once

void InstallViewsCommandHooks();
void ReleaseViewsCommandHooks();
