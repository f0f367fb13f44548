#pragma once

#include <QRect>
#include <QStringList>
#include <functional>
#include <vector>

class CTDocument;
class CTipWindow;
class IDragDropRender;
class QWidget;

// What the library reaches of the window above it, handed over when the
// library window is made.  A test fills what it needs; what is left empty
// does nothing (no tips, no drags, no document).
struct LibraryServices {
    // The document shown; null between documents.
    std::function<CTDocument*()> document;
    // The main window's tip window.
    CTipWindow* tip = nullptr;
    // Runs a library drag from a pane (kind, ids, the item's rectangle in
    // screen coordinates, the item that paints the drag picture); empty:
    // the timeline's common drag start.
    std::function<void(QWidget* source, int kind, const std::vector<int>& ids, const QRect& itemRect,
                       const IDragDropRender* item)>
        startDrag;

    // The media bin's roads to the frame.
    // Imports files into the project's bin (capacity, types, the folder
    // remembered); false when nothing was taken.
    std::function<bool(const QStringList& files)> importMediaFiles;
    // The file dialog: title, filter list, first folder; empty: cancelled.
    // Empty hook: the toolkit's file dialog.
    std::function<QStringList(const QString& title, const QString& filters, const QString& folder)> pickFiles;
    // The save dialog: title, filter, first folder or file; empty:
    // cancelled.  Empty hook: the toolkit's dialog.
    std::function<QString(const QString& title, const QString& filter, const QString& start)> pickSaveFile;
    // A warning in the program's message box.
    std::function<void(const QString& text)> showWarning;
    // A question in the program's message box with a button set of
    // CCustomMsgBox; the answer (IDYES, IDNO ...).  Empty hook: no.
    std::function<int(const QString& text, int buttonSet)> askQuestion;
    std::function<void()> downloadContentPacks;
    std::function<void()> importContentPack;
    // Adds the decoded media of those ids (of My Media, or of the Library
    // tab) at the playhead.
    std::function<void(const std::vector<int>& mediaIds, bool library)> addMediaAtPlayhead;
    // Opens the preview of one decoded media item.
    std::function<void(int mediaId, bool library)> previewMedia;
    // Stops the canvas preview's playback, when it plays.
    std::function<void()> stopPreviewPlayback;
};

// Runs the drag through the services' hook, or the common drag start.
void RunLibraryDrag(const LibraryServices& services, QWidget* source, int kind, const std::vector<int>& ids,
                    const QRect& itemRect, const IDragDropRender* item);
