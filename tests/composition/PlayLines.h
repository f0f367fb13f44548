#pragma once

#include <QString>
#include <QStringList>

#include <mutex>

// The trace lines the preview writes while a test watches, kept through
// the trace sink, and the last play line among them: the line the play
// writes when it ends, with its counts.
namespace play_lines {

inline std::mutex keptMutex; // guards kept
inline QStringList kept;

inline void keep(const QString& line)
{
    std::lock_guard<std::mutex> lock(keptMutex);
    kept << line;
}

inline QString last()
{
    std::lock_guard<std::mutex> lock(keptMutex);
    for (auto it = kept.crbegin(); it != kept.crend(); ++it)
        if (it->startsWith(QStringLiteral("The preview played")))
            return *it;
    return {};
}

} // namespace play_lines
