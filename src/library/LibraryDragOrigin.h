#pragma once

#include <QString>

// Transitions, overlays and text styles are dragged by their position in
// a pane's shown list.  A pack installed or a category changed while the
// drag runs would make that position name another item at the drop, so the
// pane notes which item its drag named and the drop asks again.  UI thread
// only.
namespace LibraryDragOrigin {

// What the item at the position of the kind's shown list is, in a form two
// lists can be compared by; empty when there is none (or for a kind not
// dragged by position).
QString ShownItemIdentity(int kind, int position);

// Notes the item a pane's drag names for as long as the drag runs.
class Scope {
public:
    Scope(int kind, int position);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
};

// False when a drag one of our panes runs named another item at this
// position than the list shows now; true otherwise (no such drag, another
// kind, another position).
bool StillNames(int kind, int position);

} // namespace LibraryDragOrigin
