// The name a menu item shows, as window titles and space names use it.
#pragma once

#include <string>
#include <string_view>

// The text of a menu item without its metacharacters and without the
// shortcut part after a tab.
std::string WithoutMenuMetaCharacters(std::string_view text);
