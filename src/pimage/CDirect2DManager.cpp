/*
 * Keeps one shared manager for the process behind a mutex: create fills the slot if empty, get
 * hands out counted copies, and destroy swaps the slot empty so its own count is released after
 * unlocking.
 */
#include "pimage/CDirect2DManager.h"

#include <mutex>

namespace pimage {

namespace {

std::mutex gManagerMutex; // guards gManager (the handle, not the manager)
CDirect2DManagerHandle gManager;

} // namespace

bool CreateDirect2DManager()
{
    std::lock_guard<std::mutex> lock(gManagerMutex);
    if (!gManager)
        gManager = std::make_shared<CDirect2DManager>();
    return true;
}

bool DestroyDirect2DManager()
{
    CDirect2DManagerHandle dropped;
    {
        std::lock_guard<std::mutex> lock(gManagerMutex);
        dropped.swap(gManager);
    }
    return true;
}

CDirect2DManagerHandle GetDirect2DManagerHandle()
{
    std::lock_guard<std::mutex> lock(gManagerMutex);
    return gManager;
}

} // namespace pimage
