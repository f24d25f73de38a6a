"""What the DXF and DWG scenarios share: the kinds of the save dialog's Files
of type list, the entities of a saved DXF file, and a drawing opened from
the command line and saved again as DXF."""

import time

DXF = ((600, 600), (554, 616))  # DXF (*.DXF) in the Files of type list
DWG = ((600, 590), (554, 600))  # DWG (*.DWG)
# The middle of the screen, where an alert stands.
MIDDLE = "900x500+190+150"


def entity_groups(s, name):
    """The (code, value) pairs of a DXF file's ENTITIES section; None when
    there is no such file in the drawings folder."""
    path = s.drawings / name
    if not path.exists():
        return None
    lines = [line.strip() for line in path.read_text(errors="replace").splitlines()]
    groups, inside = [], False
    for code, value in zip(lines[0::2], lines[1::2]):
        if code == "2" and value == "ENTITIES":
            inside = True
        elif inside and code == "0" and value == "ENDSEC":
            break
        elif inside:
            groups.append((code, value))
    return groups


def entities_of(s, name):
    """The entity names of a DXF file's ENTITIES section (vertices and
    sequence ends left out); None when there is no such file."""
    groups = entity_groups(s, name)
    if groups is None:
        return None
    return [value for code, value in groups if code == "0" and value not in ("VERTEX", "SEQEND")]


def resave_as_dxf(s, source, name):
    """A fresh run with the file given on the command line, opened once the
    import dialog's OK is pressed (Return), then saved with Save As, the DXF
    kind and the version dialog's OK."""
    s.stop()
    s.start(source)
    time.sleep(2)
    s.key("Return")
    time.sleep(2)
    s.shot(f"resave-opened-{source.split('.')[0]}")
    s.save_as(name, kind=DXF)
    s.key("Return")
    s.shot(f"resave-version-{source.split('.')[0]}", 1)
    s.key("Return")
    time.sleep(1.5)
