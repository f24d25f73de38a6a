// Answers the document unit gives other classes by default.
#pragma once

#include "platform/files/file_spec.h"

// Whether two file specifications name the same file: the same volume and
// folder, and names equal ignoring case (names longer than 63 characters
// compare their first 63).
bool SameFileSpecification(const tb::FSSpec& a, const tb::FSSpec& b);
