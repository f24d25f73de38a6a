#pragma once
#include "platform/memory/memory.h"
class TTool;
void SweepDrawnElement(TTool& tool, tb::Handle* element);
