#pragma once

// Kinds of library items dragged over the timeline.
namespace LibraryDragKind {
enum : int { Transition = 3, Filter = 4, AudioEffect = 5, ClipSpeed = 6, Animation = 8, Behavior = 9 };
}

// The process-wide library-drag state; the drag-and-drop plumbing of the
// timeline window sets it, the model reads it while painting.  UI thread.
struct DragImageInfo {
    bool active = false;
    int kind = 0;
    int itemId = 0;
};
DragImageInfo& GetDragImageInfo();
