// The script of the scrap's text. The scrap's 'TEXT' is in the character set
// of a script (0 Roman): the bridges give other programs its characters in
// Unicode through it. Whoever puts text of another script on the scrap says
// so after ZeroScrap, which makes it Roman again. Text from other programs
// comes in the script the keyboard types in (the script of the font at the
// caret of the text being edited), which it then is.
#pragma once

namespace tb {

void SetScrapTextScript(int script);
int ScrapTextScript();

}  // namespace tb
