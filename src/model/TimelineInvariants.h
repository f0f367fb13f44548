#pragma once

#include <QStringList>

class CTDocument;

// What must hold of every timeline between two edits, whatever made it (an
// edit, its undo or redo, a project load):
// - every time is finite, and every element and property ends no earlier
//   than it begins;
// - the elements of a track stand in the order of their begins and do not
//   overlap;
// - an element's layer properties, animations, freeze frames and envelope
//   points lie inside the element;
// - a transition touches its own end of its element, and the start and
//   end transitions of one element do not overlap;
// - no two elements, and no two properties, share an id.
// Returns one line per broken rule, empty when all hold.  Reads only.
QStringList CheckTimelineInvariants(const CTDocument& document);
