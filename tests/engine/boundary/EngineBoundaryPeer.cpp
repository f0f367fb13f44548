// A stand-in for a library that a program loads at run time (as the recorder
// loads the capture library): it reports the process-wide state it sees, so
// the test can compare it with what the program sees.
#include "engine/IKerboVideoEngine.h"
#include "platform/MessageEvent.h"
#include "platform/Trace.h"

extern "C" {

__attribute__((visibility("default"))) void* velmora_peer_engine(int model)
{
    return KerboVE::GetKerboVedioEngine(static_cast<KerboVE::EngineModel::Enum>(model));
}

__attribute__((visibility("default"))) int velmora_peer_message_event_type()
{
    return int(platform::MessageEvent::eventType());
}

__attribute__((visibility("default"))) void velmora_peer_trace(const char* text)
{
    platform::trace(QString::fromUtf8(text));
}

} // extern "C"
