#pragma once

#include <QString>
#include <atomic>
#include <cstdint>
#include <vector>

namespace pimage {

enum class LutReadResult { Ok = 0, Unavailable = 1, BadFormat = 2, UnsupportedType = 3, Cancelled = 4 };

// Readers of 3-D colour tables in .cube and .3dl files.  The table holds
// 3 n³ floats, blue fastest, then green, then red; all three sizes are n.
// Any result but Ok leaves the table empty, the sizes 0 and the title empty.
// Tables larger than 256 entries per axis, and files above 1 GiB, are refused
// as BadFormat before anything is allocated.  Numbers are read in the C
// locale.
namespace CLUTFileReader {

constexpr std::uint32_t kMaxTableSize = 256;
constexpr std::int64_t kMaxFileBytes = std::int64_t(1) << 30;

// By the extension (".cube" or ".3dl", any case): true for Ok.  The
// missing-file dialog belongs to the window that asked; result says why.
bool LoadLUTFile(const QString& path, std::vector<float>* table, std::uint32_t size[3], QString* title,
                 LutReadResult* result = nullptr);
bool ReadCube(const QString& path, std::vector<float>* table, std::uint32_t size[3], QString* title,
              LutReadResult* result, const std::atomic<bool>* cancel = nullptr);
bool Read3dl(const QString& path, std::vector<float>* table, std::uint32_t size[3], QString* title,
             LutReadResult* result, const std::atomic<bool>* cancel = nullptr);

} // namespace CLUTFileReader

} // namespace pimage
