/*
 * Finds a library's version number and company name. The constructor does the whole search: it
 * asks the version entry the library exports, and if that gives no answer it reads the soname from
 * the ELF bytes and takes the digits after ".so.". The getters then serve the stored result and
 * share status_, which they also change: GetFixedInfo sets it afresh from known_, while a missing
 * string leaves MissingValue behind. ChooseTranslation and ReadSoname are static and need no
 * object.
 */
#include "platform/FileVersionInfo.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cstring>
#include <dlfcn.h>
#include <elf.h>

namespace platform {

namespace {

// The record the plug-ins' version entry fills (their ABI).
struct LibraryVersionRecord {
    std::uint16_t major, minor, build, revision;
    char company[64];
};
using VersionEntry = std::int32_t (*)(LibraryVersionRecord*);

// Loading runs the library's own start-up code in this process. The result is true only when the
// entry exists and returns 0; otherwise the caller ignores whatever the record holds.
bool readVersionEntry(const QString& path, LibraryVersionRecord* out)
{
    std::memset(out, 0, sizeof *out);
    // Kept mapped: a library's own start-up may hold memory its unloading
    // would orphan, as the plug-in host keeps its modules too.
    void* module = dlopen(QFile::encodeName(path).constData(), RTLD_LAZY | RTLD_LOCAL | RTLD_NODELETE);
    if (module == nullptr)
        return false;
    bool ok = false;
    if (auto fn = reinterpret_cast<VersionEntry>(dlsym(module, "KPL_GetVersionInfo"))) {
        ok = fn(out) == 0;
        out->company[sizeof out->company - 1] = '\0';
    }
    // Gives back only the handle; RTLD_NODELETE keeps the library mapped.
    dlclose(module);
    return ok;
}

// "6.4.2" after ".so." in a name; empty when there is none.
QString versionSuffix(const QString& name)
{
    // Anchored at the end and limited to four numbers, so "libfoo-1.2.so" gives nothing.
    static const QRegularExpression re(QStringLiteral("\\.so\\.(\\d+(?:\\.\\d+){0,3})$"));
    const QRegularExpressionMatch m = re.match(name);
    return m.hasMatch() ? m.captured(1) : QString();
}

// The three types select the 32-bit or 64-bit layout. The walk goes from the section headers to a
// dynamic section, then through sh_link to its string table, where the DT_SONAME value is an
// offset.
template <typename Ehdr, typename Shdr, typename Dyn>
QByteArray sonameOf(const QByteArray& f)
{
    // Subtracts instead of adding off and len, because a sum of two large values from the file
    // could wrap round and pass.
    auto fits = [&](std::uint64_t off, std::uint64_t len) { return off <= std::uint64_t(f.size()) && len <= std::uint64_t(f.size()) - off; };
    if (!fits(0, sizeof(Ehdr)))
        return {};
    Ehdr eh;
    std::memcpy(&eh, f.constData(), sizeof eh);
    // The entry size must equal Shdr since the table is copied as one array, and the count limit
    // keeps that allocation small.
    if (eh.e_shentsize != sizeof(Shdr) || eh.e_shnum == 0 || eh.e_shnum > 4096 ||
        !fits(eh.e_shoff, std::uint64_t(eh.e_shnum) * sizeof(Shdr)))
        return {};
    std::vector<Shdr> sh(eh.e_shnum);
    std::memcpy(sh.data(), f.constData() + eh.e_shoff, sh.size() * sizeof(Shdr));
    for (const Shdr& s : sh) {
        if (s.sh_type != SHT_DYNAMIC || s.sh_link >= sh.size() || !fits(s.sh_offset, s.sh_size))
            continue;
        const Shdr& strtab = sh[s.sh_link];
        if (!fits(strtab.sh_offset, strtab.sh_size))
            continue;
        const std::uint64_t count = s.sh_size / sizeof(Dyn);
        for (std::uint64_t i = 0; i < count; ++i) {
            Dyn d;
            // Copied out because the entry may not be aligned in the byte array.
            std::memcpy(&d, f.constData() + s.sh_offset + i * sizeof(Dyn), sizeof d);
            if (d.d_tag == DT_NULL)
                break;
            if (d.d_tag != DT_SONAME || d.d_un.d_val >= strtab.sh_size)
                continue;
            const char* start = f.constData() + strtab.sh_offset + d.d_un.d_val;
            const std::uint64_t left = strtab.sh_size - d.d_un.d_val;
            // The name must end inside its string table; without this search, building the string
            // could run past the table.
            const void* nul = std::memchr(start, 0, left);
            if (nul == nullptr)
                return {};
            return QByteArray(start, int(static_cast<const char*>(nul) - start));
        }
    }
    return {};
}

} // namespace

QByteArray FileVersionInfo::ReadSoname(const QString& path)
{
    QFile file(path);
    // Shared libraries above this size are not read whole.
    constexpr qint64 kMaxBytes = 512ll * 1024 * 1024;
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxBytes)
        return {};
    const QByteArray f = file.readAll();
    // Headers are copied without swapping bytes, so only little-endian files are accepted. The
    // size test comes first, as the identification bytes are indexed directly.
    if (f.size() < EI_NIDENT || std::memcmp(f.constData(), ELFMAG, SELFMAG) != 0 || f[EI_DATA] != ELFDATA2LSB)
        return {};
    if (f[EI_CLASS] == ELFCLASS64)
        return sonameOf<Elf64_Ehdr, Elf64_Shdr, Elf64_Dyn>(f);
    if (f[EI_CLASS] == ELFCLASS32)
        return sonameOf<Elf32_Ehdr, Elf32_Shdr, Elf32_Dyn>(f);
    return {};
}

FileVersionInfo::FileVersionInfo(const QString& path)
{
    if (!QFileInfo(path).isFile()) {
        status_ = NoVersionInfo;
        return;
    }
    LibraryVersionRecord rec;
    if (readVersionEntry(path, &rec)) {
        version_[0] = rec.major;
        version_[1] = rec.minor;
        version_[2] = rec.build;
        version_[3] = rec.revision;
        company_ = QString::fromUtf8(rec.company);
        known_ = true;
        return;
    }
    const QString soname = QString::fromUtf8(ReadSoname(path));
    if (soname.isEmpty()) {
        status_ = NoVersionInfo;
        return;
    }
    // The file's own name may say more than the soname (libQt6Core.so.6.4.2).
    QString digits = versionSuffix(soname);
    // Follows links to the real file: from a link libfoo.so to libfoo.so.6.4.2 with soname
    // libfoo.so.6, the digits "6" become "6.4.2". File digits that do not begin with the soname's
    // are not used.
    const QString fileName = QFileInfo(QFileInfo(path).canonicalFilePath()).fileName();
    const QString fileDigits = versionSuffix(fileName);
    if (!fileDigits.isEmpty() && (digits.isEmpty() || fileDigits.startsWith(digits)))
        digits = fileDigits;
    if (digits.isEmpty()) {
        status_ = NoVersionInfo;
        return;
    }
    const QStringList parts = digits.split(QLatin1Char('.'));
    // Absent parts stay 0 and large ones are capped: "6.70000" gives 6, 65535, 0, 0.
    for (int i = 0; i < 4 && i < parts.size(); ++i)
        version_[i] = std::uint16_t(std::min(parts[i].toUInt(), 0xFFFFu));
    known_ = true;
}

int FileVersionInfo::GetFixedInfo()
{
    status_ = known_ ? Usable : MissingValue;
    return status_;
}

// Returns 0 on success. On failure the four outputs are left untouched.
int FileVersionInfo::GetFileVersion(int* major, int* minor, int* build, int* revision)
{
    if (status_ != Usable)
        return 1;
    if (GetFixedInfo() != Usable)
        return status_;
    *major = version_[0];
    *minor = version_[1];
    *build = version_[2];
    *revision = version_[3];
    return 0;
}

int FileVersionInfo::GetStringValue(char16_t* buffer, int bufferBytes, const QString& name)
{
    QString value;
    if (name == QLatin1String("CompanyName") && !company_.isEmpty())
        value = company_;
    else {
        status_ = MissingValue;
        return 0;
    }
    if (buffer == nullptr || value.isEmpty())
        return int(value.size());
    // Two bytes per UTF-16 unit: "Acme" needs 8 bytes, and a 6-byte buffer receives "Acm". A
    // negative size copies nothing.
    const int bytes = std::min(int(value.size()) * 2, std::max(0, bufferBytes));
    std::memcpy(buffer, value.utf16(), size_t(bytes));
    return bytes;
}

int FileVersionInfo::GetCompanyName(char16_t* buffer, int bufferBytes)
{
    if (status_ != Usable)
        return 0;
    return GetStringValue(buffer, bufferBytes, QStringLiteral("CompanyName"));
}

// Language outweighs code page: an exact language scores 6, the same primary language (low ten
// bits) 4, a neutral one 2, and a matching code page adds 1. For user 0x0407, an entry 0x0407 with
// another code page (6) beats 0x0807 with the right one (5). Returns -1 only for an empty list; if
// nothing matches, the first entry wins with 0.
int FileVersionInfo::ChooseTranslation(const std::vector<Translation>& entries, std::uint16_t user, std::uint16_t codePage)
{
    if (entries.empty())
        return -1;
    int best = 0, bestScore = -1;
    for (int i = 0; i < int(entries.size()); ++i) {
        const Translation& t = entries[size_t(i)];
        int score = 0;
        if (t.language == user)
            score = 6;
        else if ((t.language & 0x3FF) == (user & 0x3FF))
            score = 4;
        else if ((t.language & 0x3FF) == 0)
            score = 2;
        if (t.codePage == codePage)
            score += 1;
        if (score > bestScore) {
            best = i;
            bestScore = score;
        }
    }
    return best;
}

} // namespace platform
