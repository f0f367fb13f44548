#pragma once

#include <memory>

namespace pimage {

// The maker of the render layer's device contexts, one per process, from the
// application's start-up to its exit.  It keeps no state: holding a handle
// only says that device contexts may be made now.
class CDirect2DManager {
public:
    CDirect2DManager() = default;
    CDirect2DManager(const CDirect2DManager&) = delete;
    CDirect2DManager& operator=(const CDirect2DManager&) = delete;
};

// A counted handle of the manager; empty before creation and after
// destruction.  A copy taken before destruction keeps the manager alive
// until it is released.
using CDirect2DManagerHandle = std::shared_ptr<CDirect2DManager>;

// Makes the manager when there is none (the application's start-up).
bool CreateDirect2DManager();
// Drops the process's own handle (the application's exit).
bool DestroyDirect2DManager();
CDirect2DManagerHandle GetDirect2DManagerHandle();

} // namespace pimage
