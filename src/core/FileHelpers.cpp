/*
 * Helpers for folders, JSON files, path text, links and window placement. Those that touch the
 * disk mostly go through std::filesystem with error codes, so failures come back as results and
 * not as filesystem exceptions. The path functions work on the text alone and never look at the
 * disk.
 */
#include "core/FileHelpers.h"

#include "core/JsonReader.h"
#include "platform/Trace.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <filesystem>
#include <json/json.h>
#include <system_error>

namespace fs = std::filesystem;

namespace {
fs::path toPath(const QString& path)
{
    // Uses Qt's own file name encoding, so both libraries mean the same file.
    return fs::path(QFile::encodeName(path).toStdString());
}
} // namespace

bool CreateDirectoryRecursive(const QString& path)
{
    if (path.isEmpty())
        return false;
    std::error_code ec;
    fs::path current;
    // Builds the path up part by part: "/a/b/" visits "/", "/a" and "/a/b", and the empty part
    // after the last slash is skipped.
    for (const fs::path& part : toPath(path)) {
        if (part.empty())
            continue;
        current /= part;
        // Does not follow links, so a link whose target is gone counts as present and is then
        // refused as no folder.
        const fs::file_status st = fs::symlink_status(current, ec);
        if (fs::exists(st)) {
            // A file (or a link to one) in the way makes every later write fail.
            if (!fs::is_directory(current, ec))
                return false;
            continue;
        }
        // The second test accepts a folder that another process made in the meantime.
        if (!fs::create_directory(current, ec) && !fs::is_directory(current, ec))
            return false;
    }
    return fs::is_directory(current, ec);
}

QString FolderOrFallback(const QString& folder, const QString& fallback)
{
    // An empty folder makes the fallback the wanted one, which is then created if needed. When a
    // given folder fails, the fallback is returned without being checked or created.
    const QString wanted = folder.isEmpty() ? fallback : folder;
    if (QFileInfo(wanted).isDir() || CreateDirectoryRecursive(wanted))
        return wanted;
    return fallback;
}

bool DeleteDirectoryTree(const QString& path)
{
    const fs::path root = toPath(path);
    std::error_code ec;
    // Looks at the link itself, so a dangling link is still removed; a path that is already gone
    // counts as success.
    if (!fs::exists(fs::symlink_status(root, ec)))
        return true;
    // remove_all removes links themselves and never descends through them.
    fs::remove_all(root, ec);
    return !ec && !fs::exists(fs::symlink_status(root, ec));
}

bool GetFileTimeAndSize(const QString& path, QDateTime* lastWrite, qint64* size)
{
    // The file must open for reading; if not, both outputs stay as they were.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QFileInfo info(file);
    if (lastWrite)
        *lastWrite = info.lastModified();
    if (size)
        *size = file.size();
    return true;
}

bool LoadJsonFile(const QString& path, Json::Value* root, std::string* reason)
{
    std::string why;
    // Parsed into a local, so the caller's value changes only on success. A file holding just null
    // counts as a failure, and a null root fails without a warning.
    Json::Value parsed;
    bool ok = root && ReadJsonFile(path, parsed, why);
    if (ok && parsed.isNull()) {
        why = "holds no value";
        ok = false;
    }
    if (!ok) {
        if (root)
            platform::traceWarning(QStringLiteral("%1 skipped: %2").arg(path, QString::fromStdString(why)));
        if (reason)
            *reason = why;
        return false;
    }
    *root = std::move(parsed);
    return true;
}

void SplitPath(const QString& path, QString* folder, QString* name)
{
    if (folder)
        folder->clear();
    if (name)
        name->clear();
    // "/a/b.txt" gives "/a" and "b.txt", "/a/" gives "/a" and an empty name, and text without a
    // slash is all name.
    const qsizetype slash = path.lastIndexOf(u'/');
    if (slash < 0) {
        if (name)
            *name = path;
        return;
    }
    if (folder)
        *folder = path.left(slash);
    if (name)
        *name = path.mid(slash + 1);
}

QString CopyAndAppendPath(const QString& path, const QString& component)
{
    if (component.isEmpty())
        return path;
    if (path.isEmpty())
        return component;
    // Exactly one slash ends up at the join: "/a//" and "/b" give "/a/b". The size test keeps the
    // root's slash, so "/" and "b" give "/b".
    QString result = path;
    while (result.size() > 1 && result.endsWith(u'/'))
        result.chop(1);
    QString tail = component;
    while (tail.startsWith(u'/'))
        tail.remove(0, 1);
    if (!result.endsWith(u'/'))
        result += u'/';
    return result + tail;
}

bool RemoveFileSpec(const QString& path, QString* result)
{
    // Goes up one level: "/a/b/" gives "/a", "/a" gives "/", and "a" gives an empty path. The root
    // and an empty path stay unchanged and return false.
    QString p = path;
    while (p.size() > 1 && p.endsWith(u'/'))
        p.chop(1);
    const qsizetype slash = p.lastIndexOf(u'/');
    bool removed = false;
    if (slash > 0) {
        p = p.left(slash);
        removed = true;
    } else if (slash == 0 && p.size() > 1) {
        p = QStringLiteral("/");
        removed = true;
    } else if (slash < 0 && !p.isEmpty()) {
        p.clear();
        removed = true;
    }
    if (result)
        *result = p;
    return removed;
}

ShortcutResult ResolveShortcut(const QString& linkPath, QString* target)
{
    std::error_code ec;
    const fs::path link = toPath(linkPath);
    // A path that exists but is no link has no target; Failed is for a status that could not be
    // read.
    if (!fs::is_symlink(fs::symlink_status(link, ec)))
        return ec ? ShortcutResult::Failed : ShortcutResult::NoTarget;
    const fs::path to = fs::read_symlink(link, ec);
    if (ec)
        return ShortcutResult::Failed;
    if (to.empty())
        return ShortcutResult::NoTarget;
    // A relative target counts from the link's own folder: "../c" in "/a/b/link" gives "/a/c".
    // Only one link is followed, and the target need not exist.
    const fs::path absolute = to.is_absolute() ? to : link.parent_path() / to;
    if (target)
        *target = QFile::decodeName(QByteArray::fromStdString(absolute.lexically_normal().string()));
    return ShortcutResult::Ok;
}

QPoint CenteredWindowPosition(const QRect& window, const QRect& parent, const QSize& virtualScreen)
{
    // QRect's right() is left + width - 1, so the 1 is added back.
    const int width = window.right() - window.left() + 1;
    const int height = window.bottom() - window.top() + 1;
    int x = (parent.left() + parent.right()) / 2 - width / 2;
    int y = (parent.top() + parent.bottom()) / 2 - height / 2;
    // The outer max wins, so a window wider than the screen starts at 0 and its left edge stays
    // visible.
    x = std::max(0, std::min(x, virtualScreen.width() - width));
    y = std::max(0, std::min(y, virtualScreen.height() - height));
    return QPoint(x, y);
}
