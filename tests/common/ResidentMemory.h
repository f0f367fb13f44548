#pragma once

// The process's resident memory as the kernel counts it, for the tests
// that check what a block or a decoder leaves behind once freed.

#include <cstdlib>
#include <fstream>
#include <string>

inline long residentKiB()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}
