#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

namespace platform {

// A library's version and company.  ELF files carry no version resource:
// a library that exports the plug-in version entry (KPL_GetVersionInfo)
// answers through it; any other shared library gives the version its
// soname and file name hold (libfoo.so.6.4.2 is 6.4.2.0) and no company.
class FileVersionInfo {
public:
    enum Status { Usable = 0, NoTranslation = 1, NoVersionInfo = 3, Unreadable = 4, MissingValue = 5 };

    explicit FileVersionInfo(const QString& path);

    int status() const { return status_; }
    int GetFixedInfo();
    int GetFileVersion(int* major, int* minor, int* build, int* revision);
    // Copies at most `bufferBytes` bytes of the UTF-16 value (no terminator
    // when cut) and returns the bytes copied; without a buffer, the length
    // in characters; 0 (status 5) when the value is missing.
    int GetStringValue(char16_t* buffer, int bufferBytes, const QString& name);
    int GetCompanyName(char16_t* buffer, int bufferBytes);

    // One translation of a version block: language and code page.
    struct Translation {
        std::uint16_t language;
        std::uint16_t codePage;
    };
    // The translation that fits the user best (the first of the best scores).
    static int ChooseTranslation(const std::vector<Translation>& entries, std::uint16_t userLanguage,
                                 std::uint16_t codePage);
    // The DT_SONAME of an ELF shared object; empty when it has none or the
    // file is not one.  Every offset read from the file is bounded.
    static QByteArray ReadSoname(const QString& path);

private:
    int status_ = Usable;
    bool known_ = false;
    std::uint16_t version_[4] = {0, 0, 0, 0};
    QString company_;
};

} // namespace platform
