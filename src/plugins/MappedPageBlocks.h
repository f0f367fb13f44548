#pragma once

#include <cstdint>
#include <functional>
#include <memory>

// Pages a decoder's helper process handed over in shared memory, mapped
// into this process where a plug-in's page block from malloc would be.
// Every host path that takes a page block goes through these, so that a
// mapped one is adopted or unmapped, never given to free().

// Maps the shared block, writable (the host may change the pixels in place;
// the helper is done with them); null when it cannot be mapped.  unmapped,
// when given, is called once the block is unmapped, on whichever thread
// lets go of it last.
void* MapPageBlock(int fd, std::uint64_t size, std::function<void()> unmapped = {});
// What keeps a mapped block alive (it is unmapped with the last copy), no
// longer registered; null for a block that is not a mapped one.  Throws
// std::bad_alloc (the block unmapped) when the holder cannot be made.
std::shared_ptr<void> TakeMappedPageBlock(void* block);
// Frees a page block of either kind.
void FreePageBlock(void* block);
