/*
 * Parses JSON under a size and a nesting limit and turns each failure into a short reason text.
 * The file reader checks the size before loading the content, then hands the bytes to the text
 * reader, which checks the size again and does the parsing. The caller's root is assigned only
 * once a parse has succeeded.
 */
#include "core/JsonReader.h"

#include "platform/BoundedRead.h"

#include <QFile>
#include <json/json.h>

#include <memory>
#include <new>

namespace {

std::string sizeText(std::size_t bytes)
{
    // Takes the largest unit that divides the size exactly, so a limit is never shown rounded:
    // 67108864 gives "64 MiB", while 1536 stays "1536 bytes".
    if (bytes % (1024 * 1024) == 0)
        return std::to_string(bytes / (1024 * 1024)) + " MiB";
    if (bytes % 1024 == 0)
        return std::to_string(bytes / 1024) + " KiB";
    return std::to_string(bytes) + " bytes";
}

std::string tooLarge(std::size_t limit)
{
    return "too large (more than " + sizeText(limit) + ")";
}

} // namespace

bool ReadJsonText(std::string_view text, Json::Value& root, std::string& reason, const JsonReadLimits& limits)
{
    reason.clear();
    if (text.size() > limits.maxBytes) {
        reason = tooLarge(limits.maxBytes);
        return false;
    }
    try {
        Json::CharReaderBuilder builder;
        builder["collectComments"] = false;
        builder["stackLimit"] = limits.maxDepth;
        std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
        // A refused parse can leave its target partly filled, so it works on a local value and not
        // on root.
        Json::Value parsed;
        std::string errors;
        if (!reader->parse(text.data(), text.data() + text.size(), &parsed, &errors)) {
            // The parser ends its messages with a line break, which would otherwise be carried
            // into the reason.
            while (!errors.empty() && (errors.back() == '\n' || errors.back() == ' '))
                errors.pop_back();
            reason = "syntax error: " + (errors.empty() ? std::string("not JSON") : errors);
            return false;
        }
        root = std::move(parsed);
        return true;
    } catch (const Json::RuntimeError& e) {
        // The library reports nesting past its stack limit only by throwing.
        const std::string what = e.what();
        // The same exception type can report other errors, so only the message text tells the
        // depth limit apart.
        if (what.find("stackLimit") != std::string::npos)
            reason = "nested too deeply (more than " + std::to_string(limits.maxDepth) + " levels)";
        else
            reason = "syntax error: " + what;
    } catch (const std::bad_alloc&) {
        reason = "too large to read into memory";
    } catch (const std::exception& e) {
        reason = std::string("cannot be parsed: ") + e.what();
    } catch (...) {
        reason = "cannot be parsed";
    }
    return false;
}

bool ReadJsonFile(const QString& path, Json::Value& root, std::string& reason, const JsonReadLimits& limits)
{
    reason.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        reason = "cannot be read: " + file.errorString().toStdString();
        return false;
    }
    if (file.size() > qint64(limits.maxBytes)) {
        reason = tooLarge(limits.maxBytes);
        return false;
    }
    // One byte past the limit, so a file that grows meanwhile is still refused.
    const QByteArray bytes = platform::readAtMost(file, qint64(limits.maxBytes));
    // A failed read can leave a shortened array, which would otherwise be reported as a syntax
    // error.
    if (file.error() != QFileDevice::NoError) {
        reason = "cannot be read: " + file.errorString().toStdString();
        return false;
    }
    return ReadJsonText(std::string_view(bytes.constData(), std::size_t(bytes.size())), root, reason, limits);
}
