#include "platform/LargeBlockMemory.h"

#include "platform/UsableProcessors.h"

#include <cstdlib>
#include <cstring>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace platform {

namespace {

// Frames are 3 MB (1080p 4:2:0) to 33 MB (4K RGBA); a block this big is
// rare enough that its own mapping costs nothing worth keeping it for.
constexpr int kMappedFrom = 1 << 20;
// What a heap may keep free at its top. A decoder opened for each file (an
// import probes hundreds) takes and frees a few megabytes of smaller blocks
// every time; a heap that gave them back each time faulted them in again
// with the next file, some 26 pages a file. A larger free (a job's, a
// clip's) still goes back, down to glibc's small pad, and jobs and the
// player give back the rest of the main thread's heap when they end; the
// other threads' heaps keep theirs, so their count is bounded too.
constexpr int kKeptAtTop = 8 * kMappedFrom;

} // namespace

bool UserTunesAllocator(const char* tunables, const char* alias, const char* name)
{
    if (alias && *alias)
        return true;
    if (!tunables)
        return false;
    // A list of name=value joined by ':'; glibc's later entries win, any
    // entry of the name is the user's.
    const std::size_t nameLength = std::strlen(name);
    for (const char* item = tunables; *item;) {
        const char* end = std::strchr(item, ':');
        if (!end)
            end = item + std::strlen(item);
        const char* equals = static_cast<const char*>(std::memchr(item, '=', std::size_t(end - item)));
        static constexpr char prefix[] = "glibc.malloc.";
        constexpr std::size_t prefixLength = sizeof prefix - 1;
        if (equals && equals + 1 < end && std::size_t(equals - item) == prefixLength + nameLength
            && std::strncmp(item, prefix, prefixLength) == 0
            && std::strncmp(item + prefixLength, name, nameLength) == 0)
            return true;
        item = *end ? end + 1 : end;
    }
    return false;
}

void ReturnLargeBlocksWhenFreed()
{
#if defined(__GLIBC__)
    // glibc has applied the user's tunables before main; a mallopt now
    // would replace them, and whoever set them meant them.
    const char* tunables = std::getenv("GLIBC_TUNABLES");
    // A fixed threshold also ends glibc's own raising of it.
    if (!UserTunesAllocator(tunables, std::getenv("MALLOC_MMAP_THRESHOLD_"), "mmap_threshold"))
        mallopt(M_MMAP_THRESHOLD, kMappedFrom);
    // Set too: a large free before main (a library's start-up) may have
    // raised it with the threshold, to twice that, up to 64 MiB, and a
    // raised one would keep that much free at the top of each heap.
    if (!UserTunesAllocator(tunables, std::getenv("MALLOC_TRIM_THRESHOLD_"), "trim_threshold"))
        mallopt(M_TRIM_THRESHOLD, kKeptAtTop);
    // glibc gives each new thread a heap of its own, up to eight a
    // processor, and a heap keeps what is free at its top (above) even
    // through malloc_trim, which gives back only the free pages inside the
    // other threads' heaps, never their tops.  A play opens a decoder for
    // each clip, each with threads of its own: every one of them left a
    // heap behind with a few megabytes at its top, still resident after the
    // play.  No more heaps than processors that can run at once: the
    // threads that come and go take turns with the heaps already there.
    if (!UserTunesAllocator(tunables, std::getenv("MALLOC_ARENA_MAX"), "arena_max"))
        mallopt(M_ARENA_MAX, usableProcessors());
#endif
}

void ReturnFreedMemory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace platform
