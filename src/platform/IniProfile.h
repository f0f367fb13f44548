#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <optional>

namespace platform {

// A language-file reader with the classic profile-string rules: sections and
// keys match without regard to case, the first section of a name is the one
// read, values lose surrounding blanks and one pair of matching quotes, and a
// text is cut to the buffer size less one.  Files are UTF-8, or UTF-16 with
// a byte-order mark.
class IniProfile {
public:
    static constexpr int kDefaultBufferChars = 512;

    static IniProfile parse(const QByteArray& bytes);

    // The stored value, or nothing when the section or the key is missing.
    std::optional<QString> value(const QString& section, const QString& key) const;
    int sectionCount() const { return int(sections_.size()); }

    // The lookup of one text from a file, as the language files use it.  A
    // missing file, section or key gives the default (with its trailing
    // blanks removed); an empty stored value gives an empty text.  Parsed
    // files are kept while their size and time stay the same.
    static QString getString(const QString& path, const QString& section, const QString& key,
                             const QString& defaultText, int bufferChars = kDefaultBufferChars);

    // Drops the parsed copies (tests that rewrite a file within one second).
    static void clearCache();

private:
    using Keys = QHash<QString, QString>;   // lower-cased key -> value
    QHash<QString, Keys> sections_;         // lower-cased section -> keys
};

// Cuts a text to at most maxChars UTF-16 units without splitting a pair.
QString truncateText(const QString& text, int maxChars);

} // namespace platform
