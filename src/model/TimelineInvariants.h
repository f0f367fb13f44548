#pragma once

#include <QStringList>

class CTDocument;

// What must hold of every timeline between two edits, whatever made it (an
// edit, its undo or redo, a project load):
// - every time is finite (the document's length and its markers too), and
//   every element and property ends no earlier than it begins;
// - the elements of a track stand in the order of their begins and do not
//   overlap;
// - the animations of an element stand in order and do not overlap;
// - a transition lies inside its element against its own end, and the
//   start and end transitions of one element do not overlap (layer
//   properties, animations and freeze frames may lie outside: a trim or a
//   split leaves them where they were, showing nothing there);
// - no two elements, and no two properties, share an id.
// Returns one line per broken rule, empty when all hold.  Reads only.
QStringList CheckTimelineInvariants(const CTDocument& document);
