#include "engine/IKerboVideoEngine.h"
#include "platform/MessageEvent.h"
#include "platform/Trace.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <dlfcn.h>
#include <string>

using namespace KerboVE;

namespace {

// Loaded as the recorder loads the capture library: by absolute path, local
// symbols, afresh each time.
class LoadedPeer {
public:
    LoadedPeer() : handle_(dlopen(VELMORA_ENGINE_PEER, RTLD_NOW | RTLD_LOCAL)) {}
    ~LoadedPeer()
    {
        if (handle_)
            dlclose(handle_);
    }
    LoadedPeer(const LoadedPeer&) = delete;
    LoadedPeer& operator=(const LoadedPeer&) = delete;

    bool loaded() const { return handle_ != nullptr; }
    template <typename F> F get(const char* name) const { return reinterpret_cast<F>(dlsym(handle_, name)); }

private:
    void* handle_;
};

QStringList g_traced;
void collectTrace(const QString& line) { g_traced << line; }

std::string fileHolding(const void* address)
{
    Dl_info info{};
    if (!dladdr(address, &info) || !info.dli_fname)
        return {};
    return info.dli_fname;
}

} // namespace

TEST(EngineBoundary, ProgramAndLoadedLibraryShareTheEngineInstances)
{
    // Both sides must reach the one shared engine, not a copy linked into the
    // program (which the loaded library, opened locally, would not see).
    EXPECT_NE(fileHolding(reinterpret_cast<const void*>(&GetKerboVedioEngine)).find("libvelmora_engine.so"),
              std::string::npos);

    for (int round = 0; round < 2; ++round) { // loaded afresh, as for each recording
        SCOPED_TRACE(round);
        LoadedPeer peer;
        ASSERT_TRUE(peer.loaded()) << dlerror();
        auto engineSeen = peer.get<void* (*)(int)>("velmora_peer_engine");
        ASSERT_NE(engineSeen, nullptr);
        for (EngineModel::Enum model : {EngineModel::Application, EngineModel::Preview}) {
            IKerboVideoEngine* here = GetKerboVedioEngine(model);
            ASSERT_NE(here, nullptr);
            EXPECT_EQ(engineSeen(model), static_cast<void*>(here)) << "model " << model;
        }
        EXPECT_EQ(engineSeen(EngineModel::Count), nullptr);
    }
}

TEST(EngineBoundary, PlatformStateIsOnePerProcess)
{
    LoadedPeer peer;
    ASSERT_TRUE(peer.loaded()) << dlerror();
    auto eventType = peer.get<int (*)()>("velmora_peer_message_event_type");
    auto traceThere = peer.get<void (*)(const char*)>("velmora_peer_trace");
    ASSERT_NE(eventType, nullptr);
    ASSERT_NE(traceThere, nullptr);

    // A second copy would register a second event type, and messages posted
    // from the library would never reach the program's handlers.
    EXPECT_EQ(eventType(), int(platform::MessageEvent::eventType()));

    g_traced.clear();
    platform::setTraceSink(&collectTrace);
    traceThere("from the loaded library");
    platform::setTraceSink(nullptr);
    EXPECT_TRUE(g_traced.join('\n').contains("from the loaded library")) << g_traced.join('\n').toStdString();
}
