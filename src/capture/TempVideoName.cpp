#include "capture/TempVideoName.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace vorcap {

std::string MakeTempVideoFile(const std::string& folder, const std::string& stamp, const char* extension)
{
    for (int n = 0; n < 1000; ++n) {
        std::string path = folder + "/~temp-" + stamp;
        if (n > 0)
            path += "-" + std::to_string(n);
        path += ".";
        path += extension;
        // The user's alone, as the files later written under the name: a
        // recording holds whatever was on the screen.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            return path;
        }
        if (errno != EEXIST)
            return {};
    }
    return {};
}

} // namespace vorcap
