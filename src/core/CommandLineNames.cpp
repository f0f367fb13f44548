/*
 * Turns raw argument bytes into QStrings and gives an existing file whose path is not valid UTF-8
 * a symbolic link with a readable name. Both overloads end in the one taking a vector, which sends
 * the arguments after the first through reachable. That function makes the path absolute, checks
 * that it exists, then reuses or replaces the link. A step that fails falls back to the plainly
 * decoded name, so the list keeps its length and order.
 */
#include "core/CommandLineNames.h"

#include "platform/Folders.h"
#include "platform/Trace.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QStringDecoder>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool isUtf8(const QByteArray& bytes)
{
    // Stateless makes a sequence cut off at the end count as an error; otherwise the decoder would
    // wait for more bytes and report none.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoder converts when its result is taken.
    const QString text = decoder.decode(bytes);
    return !decoder.hasError();
}

// The path's bytes as absolute, against the current folder's own bytes.
QByteArray absoluteBytes(const QByteArray& path)
{
    if (path.startsWith('/'))
        return path;
    // The buffer doubles while getcwd reports ERANGE and gives up once it is past 1 MiB. Other
    // errors end at once with an empty array, which reachable treats as not found.
    std::vector<char> here(4096);
    while (!::getcwd(here.data(), here.size())) {
        if (errno != ERANGE || here.size() > (1u << 20))
            return {};
        here.resize(here.size() * 2);
    }
    return QByteArray(here.data()) + '/' + path;
}

QByteArray linkTarget(const QByteArray& link)
{
    // readlink adds no terminator and cuts long targets silently, so a result that fills the
    // buffer counts as no target.
    std::vector<char> target(4096);
    const ssize_t n = ::readlink(link.constData(), target.data(), target.size());
    return n > 0 && std::size_t(n) < target.size() ? QByteArray(target.data(), qsizetype(n)) : QByteArray();
}

QString reachable(const QByteArray& argument, const QString& linkFolder)
{
    const QString decoded = QFile::decodeName(argument);
    if (isUtf8(argument))
        return decoded;
    // The file is looked up by its original bytes, since the decoded text no longer names it.
    const QByteArray target = absoluteBytes(argument);
    struct stat st {};
    if (target.isEmpty() || ::stat(target.constData(), &st) != 0)
        return decoded; // reported as not found, as it is
    // Trailing slashes go first so that the last component is not empty: "/a/b/" is shown as "b".
    QByteArray name = target;
    while (name.size() > 1 && name.endsWith('/'))
        name.chop(1);
    name = name.mid(name.lastIndexOf('/') + 1);
    // The last component may be UTF-8 even when a folder above it is not. Latin-1 gives each byte
    // a character, so this cannot fail.
    const QString shown = isUtf8(name) ? QString::fromUtf8(name) : QString::fromLatin1(name);
    // The first 16 hex digits of the hash keep files of the same name in different folders apart.
    const QString folder =
        linkFolder + u'/' +
        QString::fromLatin1(QCryptographicHash::hash(target, QCryptographicHash::Sha256).toHex().left(16));
    const QString link = folder + u'/' + shown;
    const QByteArray linkBytes = QFile::encodeName(link);
    const auto failed = [&](const char* step) {
        platform::traceWarning(QStringLiteral("command line: %1 is not named in UTF-8 and cannot be reached through "
                                              "a link in %2: %3 (%4)")
                                   .arg(decoded, folder, QString::fromLatin1(step),
                                        QString::fromLocal8Bit(std::strerror(errno))));
        return decoded;
    };
    // A link that already points to the target is used as it is, with nothing written.
    if (linkTarget(linkBytes) == target)
        return link;
    if (!QDir().mkpath(folder))
        return failed("the folder cannot be made");
    ::chmod(QFile::encodeName(linkFolder).constData(), 0700);
    ::chmod(QFile::encodeName(folder).constData(), 0700);
    // Made beside its place and renamed over it: a link of the name that
    // points elsewhere is replaced whole, never half.
    const QByteArray temporary = linkBytes + ".tmp-" + QByteArray::number(qint64(::getpid()));
    ::unlink(temporary.constData());
    // symlink refuses a name that exists, hence the removal of a leftover temporary just before.
    if (::symlink(target.constData(), temporary.constData()) != 0)
        return failed("the link cannot be made");
    if (::rename(temporary.constData(), linkBytes.constData()) != 0) {
        // The message is made before the unlink, which could change the errno it reports.
        const QString why = failed("the link cannot be put in place");
        ::unlink(temporary.constData());
        return why;
    }
    platform::trace(QStringLiteral("command line: %1 is not named in UTF-8; it is opened as %2")
                               .arg(decoded, link));
    return link;
}

} // namespace

QStringList ArgumentsFromBytes(const std::vector<QByteArray>& arguments, const QString& linkFolder)
{
    QStringList out;
    // The first argument is the program's own name and never needs a link.
    for (std::size_t i = 0; i < arguments.size(); ++i)
        out << (i == 0 ? QFile::decodeName(arguments[i]) : reachable(arguments[i], linkFolder));
    return out;
}

QStringList ArgumentsFromBytes(int argc, char** argv, const QString& linkFolder)
{
    std::vector<QByteArray> arguments;
    for (int i = 0; i < argc && argv[i]; ++i)
        arguments.emplace_back(argv[i]);
    return ArgumentsFromBytes(arguments, linkFolder);
}

// Only builds the path; reachable creates the folder when a link is first needed.
QString LinkedNamesFolder()
{
    return platform::dataFolder() + QStringLiteral("/Kerbo Systems/Pixalto Velmora/Linked names");
}
