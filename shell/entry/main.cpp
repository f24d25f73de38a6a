// The program's entry point: the command line as one text, as the system
// hands it to the Windows entry. Separate arguments are joined with line
// feeds, so that a path keeps its blanks: the hand-over splitter takes each
// line as a path of its own.
#include <string>

#include "shell/program_main.h"

int main(int argc, char** argv) {
  std::string line;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) line += '\n';
    line += argv[i];
  }
  return WinMain(line);
}
