#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace pimage {

// The result of reading a colour look-up-table file.
enum class LutReadResult : int {
    Ok = 0,
    Unavailable = 1,     // cannot be opened or read (or, for .cube, empty)
    BadFormat = 2,
    UnsupportedType = 3, // neither .cube nor .3dl
    Cancelled = 4,
};

// A 3D colour table: 3 × n³ values, blue fastest, red slowest.
struct LutTable {
    std::vector<float> data;
    std::array<std::uint32_t, 3> size{0, 0, 0};
    QString title;
};

// Reads ".cube" and ".3dl" colour tables.  Plain functions that touch only
// their arguments, so any thread may call them; showing the user that a
// file is missing is the caller's business.
namespace CLUTFileReader {

// Largest grid a .cube may declare.  The format has no bound, and n³ is
// reserved up front; 256 covers every grid in use.
inline constexpr std::uint32_t kMaxCubeSize = 256;
// Largest file read whole (.cube) or line by line (.3dl).
inline constexpr qint64 kMaxFileBytes = qint64(1) << 30;

// Picks the reader by the extension (case ignored).  True for Ok; *result,
// when given, receives the code and *reason, for any other code, a
// sentence saying what is wrong with the file (English).  With
// UnsupportedType the table is left as passed.
bool Read(const QString& path, LutTable& table, LutReadResult* result = nullptr, QString* reason = nullptr);

// Each empties the table first; true unless cancelled.  *reason, when
// given, says what made a BadFormat (empty otherwise).
bool ReadCube(const QString& path, LutTable& table, LutReadResult& result, const bool* cancel = nullptr,
              QString* reason = nullptr);
bool Read3dl(const QString& path, LutTable& table, LutReadResult& result, const bool* cancel = nullptr,
             QString* reason = nullptr);

// The whole file with "\r\n" read as "\n"; empty when it cannot be opened
// or is larger than kMaxFileBytes.
std::string ReadWholeFile(const QString& path);

} // namespace CLUTFileReader

namespace CLUTFileReader {
// The table's parts one by one, for callers that keep them apart: any
// result but Ok leaves the table empty, the sizes 0 and the title empty.
bool LoadLUTFile(const QString& path, std::vector<float>* table, std::uint32_t size[3], QString* title,
                 LutReadResult* result = nullptr, QString* reason = nullptr);
} // namespace CLUTFileReader

} // namespace pimage
