# Prints what ezdxf makes of a DXF file, for the toolkit's peer tests:
#   /usr/bin/python3 peer_summary.py FILE [RESAVED]
# the audit's error count, the model-space entities by type, the layer names
# and the first LINE's and CIRCLE's values. With RESAVED, ezdxf also saves
# the drawing there (R2000), for comparisons of other peers.
import sys

import ezdxf

doc = ezdxf.readfile(sys.argv[1])
auditor = doc.audit()
print("errors", len(auditor.errors))
counts = {}
for e in doc.modelspace():
    counts[e.dxftype()] = counts.get(e.dxftype(), 0) + 1
print("entities", ",".join(f"{k}:{counts[k]}" for k in sorted(counts)))
print("layers", ",".join(sorted(layer.dxf.name for layer in doc.layers)))
line = next(iter(doc.modelspace().query("LINE")), None)
if line is not None:
    print("line %.4f %.4f %.4f %.4f" % (line.dxf.start.x, line.dxf.start.y, line.dxf.end.x, line.dxf.end.y))
circle = next(iter(doc.modelspace().query("CIRCLE")), None)
if circle is not None:
    print("circle %.4f %.4f %.4f" % (circle.dxf.center.x, circle.dxf.center.y, circle.dxf.radius))
if len(sys.argv) > 2:
    doc.saveas(sys.argv[2])
