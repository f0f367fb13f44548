#pragma once

// The develop benchmarks' road to ffmpeg: a picture as ffmpeg's raw frame,
// and one run of a filter over it through a pipe; and the fingerprint of a
// result, to show that a faster kernel gives the same pixels.
#include "pimage/CDIB.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace bench {

// Printed when VELMORA_BENCH_CHECKSUM is set.
inline void printFingerprint(const char* name, const pimage::CDIBRef& out)
{
    std::uint64_t hash = 1469598103934665603ull;
    const std::size_t bytes = out.IsEmpty() ? 0 : std::size_t(out->GetWidth()) * std::size_t(out->GetBitCount() / 8);
    for (int y = 0; !out.IsEmpty() && y < out->GetHeight(); ++y)
        for (std::size_t x = 0; x < bytes; ++x)
            hash = (hash ^ out->GetRow(y)[x]) * 1099511628211ull;
    std::printf("%s checksum %016llx\n", name, static_cast<unsigned long long>(hash));
}

// The frame as ffmpeg's rgb24 or rgb48le, top row first.
inline std::vector<std::uint8_t> rawFrame(const pimage::CDIBRef& d)
{
    const int w = d->GetWidth(), h = d->GetHeight();
    const bool wide = d->GetBitCount() == 64;
    const std::size_t rowBytes = std::size_t(w) * (wide ? 6 : 3);
    std::vector<std::uint8_t> raw(rowBytes * std::size_t(h));
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* s = d->GetRow(h - 1 - y);
        std::uint8_t* o = raw.data() + std::size_t(y) * rowBytes;
        for (int x = 0; x < w; ++x) {
            if (wide)
                std::memcpy(o + 6 * x, s + 8 * x, 6);
            else
                o[3 * x] = s[3 * x + 2], o[3 * x + 1] = s[3 * x + 1], o[3 * x + 2] = s[3 * x];
        }
    }
    return raw;
}

inline double ffmpegSeconds(const std::vector<std::uint8_t>& raw, int w, int h, bool wide, const std::string& filter,
                     int threads)
{
    const std::string command = "ffmpeg -v error -threads " + std::to_string(threads) + " -filter_threads "
                                + std::to_string(threads) + " -f rawvideo -pix_fmt " + (wide ? "rgb48le" : "rgb24")
                                + " -s " + std::to_string(w) + "x" + std::to_string(h) + " -i pipe:0 -vf '"
                                + filter + "' -f null - 2>/dev/null";
    const auto start = std::chrono::steady_clock::now();
    FILE* pipe = popen(command.c_str(), "w");
    if (!pipe)
        return -1;
    const std::size_t written = fwrite(raw.data(), 1, raw.size(), pipe);
    const int rc = pclose(pipe);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return written == raw.size() && rc == 0 ? seconds : -1;
}

} // namespace bench
