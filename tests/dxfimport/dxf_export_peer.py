#!/usr/bin/env python3
"""Reads a DXF file with ezdxf and prints what it found, one fact a line:
"errors N" (ezdxf's audit), then "layer NAME COUNT" for the entities of
model space per layer and "type NAME COUNT" per entity type."""
import sys
from collections import Counter

import ezdxf

doc = ezdxf.readfile(sys.argv[1])
auditor = doc.audit()
print("errors", len(auditor.errors))
for e in auditor.errors:
    print("error", e.message.replace("\n", " "), file=sys.stderr)
layers = Counter(e.dxf.layer for e in doc.modelspace())
types = Counter(e.dxftype() for e in doc.modelspace())
for name, count in sorted(layers.items()):
    print("layer", name, count)
for name, count in sorted(types.items()):
    print("type", name, count)
