#pragma once

class QKeyEvent;

// The keys the program's own text boxes (the text pane, the caption editor)
// act on: typed characters, the editing and moving keys, and their Ctrl
// commands (select all, bold, italic, underline, copy, cut, paste, the
// alignments, word moves, font size steps).  Every other key, Ctrl+S or
// Ctrl+Z say, is left to the program's shortcuts while a box has the focus.
bool TextBoxUsesKey(const QKeyEvent& key);
