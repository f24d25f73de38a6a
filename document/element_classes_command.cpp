/*
 * Holds one replaceable command pointer for the whole program and calls it only while it is not
 * null.
 */
#include "document/element_classes_command.h"

namespace {
ElementClassesCommand gCommand = nullptr;
}

ElementClassesCommand SetElementClassesCommand(ElementClassesCommand command) {
  const ElementClassesCommand previous = gCommand;
  gCommand = command;
  return previous;
}

void RunElementClassesCommand(TMainDocument& document) {
  if (gCommand) gCommand(document);
}
