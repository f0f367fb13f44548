#pragma once

#include <QString>

namespace recorder {

// Where the saved recording goes: the editor's socket, and the editor
// program started when none answers. Empty members take the real ones.
struct HandOffTarget {
    QString socketName;    // empty: the user's editor socket
    QString editorProgram; // empty: velmora-editor beside this program
    int timeoutMs = 3000;
};

enum class HandOffResult { Acknowledged, EditorStarted, Failed };

// Sends {"importRecording": file} to the running editor and waits for its
// acknowledgement; without a running editor starts it with
// --import-recording and the file.
HandOffResult HandRecordingToEditor(const QString& file, const HandOffTarget& target = {});

} // namespace recorder
