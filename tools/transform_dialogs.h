// The dialogs of the transform tools. Each answers whether it ended with
// 'ok  ' (or 'Incl' for the copies dialog) and then gives back the values
// read from its fields; cancelled, the values stay as they were.
#pragma once

#include <cstdint>
#include <string>

class TLayOut;
class TProcesCopyN;
class TProcesCopyTransfN;

// View 2005: the angle in degrees in 'TEdi' (with the drawing's decimals).
bool RunAngleDialog(double& angle, const TLayOut* layout);
// View 2030: the horizontal ('PorH') and vertical ('PorV') percentages.
bool RunPercentagesDialog(double& horizontal, double& vertical, const TLayOut* layout);
// View 2006: the angle in 'Angu' (its exact value while the user leaves the
// shown digits alone), the count in 'Nume', the z step in 'ETDW' in the
// drawing's units (shown in 'STDW').
bool RunRotatedCopiesDialog(TProcesCopyTransfN& tool, double& angle, std::int16_t& count,
                            double& zStep);
// View 2007 in a TProcesCopyNWidow: the count in 'NCop', the unit system in
// 'UsCM', the offset in 'ETDh', 'ETDv', 'ETDw' (shown in 'STDh', 'STDv',
// 'STDw'). 'Incl' confirms with the offset divided among the copies.
// Writes the tool's count, offset and divide flag when confirmed.
bool RunCopiesDialog(TProcesCopyN& tool);
