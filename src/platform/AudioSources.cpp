/*
 * Lists the PulseAudio sources of a server and watches for changes to its devices. Listing is made
 * synchronous: a request struct on the caller's stack goes to a callback, which fills it, sets
 * done and signals, while runOperation() waits under the lock. The watcher instead keeps its
 * connection open and emits devicesChanged from the subscription callback for the events that
 * ChangesDevices() accepts.
 */
#include "platform/AudioSources.h"

#include <pulse/context.h>
#include <pulse/introspect.h>
#include <pulse/subscribe.h>

namespace platform {

namespace {

struct ListRequest {
    PulseContext* pulse;
    std::vector<AudioSource>* sources;
    bool done = false;
    bool failed = false;
};

struct DefaultRequest {
    PulseContext* pulse;
    QString name;
    bool done = false;
};

// A null info still sets done, so the wait ends; the name then stays empty and no named source is
// marked as the default.
void onServerInfo(pa_context*, const pa_server_info* info, void* user)
{
    auto* r = static_cast<DefaultRequest*>(user);
    if (info && info->default_source_name)
        r->name = QString::fromUtf8(info->default_source_name);
    r->done = true;
    r->pulse->signal();
}

// Called once for each source with eol 0, then a last time with eol positive at the end of the
// list or negative on an error. The info is valid only during the call, so its strings are copied.
void onSourceInfo(pa_context*, const pa_source_info* info, int eol, void* user)
{
    auto* r = static_cast<ListRequest*>(user);
    if (eol) {
        r->failed = eol < 0;
        r->done = true;
        r->pulse->signal();
        return;
    }
    if (!info)
        return;
    AudioSource s;
    s.name = QString::fromUtf8(info->name ? info->name : "");
    s.description = QString::fromUtf8(info->description ? info->description : "");
    if (s.description.isEmpty())
        s.description = s.name;
    // A monitor source carries what a sink is playing; for other sources this field is
    // PA_INVALID_INDEX.
    s.isMonitor = info->monitor_of_sink != PA_INVALID_INDEX;
    s.index = int(info->index);
    r->sources->push_back(std::move(s));
}

void onEvent(pa_context*, pa_subscription_event_type_t type, uint32_t, void* user)
{
    if (AudioDeviceWatcher::ChangesDevices(type))
        emit static_cast<AudioDeviceWatcher*>(user)->devicesChanged();
}

// Call with the lock held. done is a reference so that the loop sees the callback set it. The
// result is done rather than the operation's state, so a cancelled request or a lost connection
// gives false.
bool runOperation(PulseContext& pulse, pa_operation* op, const bool& done)
{
    if (!op)
        return false;
    // The server answers or the connection fails; either ends the wait.
    while (!done && pa_operation_get_state(op) == PA_OPERATION_RUNNING
           && PA_CONTEXT_IS_GOOD(pa_context_get_state(pulse.context())))
        pulse.wait();
    pa_operation_unref(op);
    return done;
}

} // namespace

bool listAudioSources(const QString& server, std::vector<AudioSource>* sources, QString* error)
{
    sources->clear();
    PulseContext pulse;
    if (!pulse.connect(server, error))
        return false;
    ListRequest r{&pulse, sources};
    bool ok;
    {
        PulseLock lock(pulse);
        ok = runOperation(pulse, pa_context_get_source_info_list(pulse.context(), &onSourceInfo, &r), r.done)
             && !r.failed;
        if (!ok && error)
            *error = QStringLiteral("The sound server did not list its inputs: %1").arg(pulse.lastError());
        // Which is the default is extra: a list without it is still whole.
        DefaultRequest d{&pulse, {}, false};
        // Asked only once the list is complete, and its failure leaves ok as it is.
        if (ok && runOperation(pulse, pa_context_get_server_info(pulse.context(), &onServerInfo, &d), d.done))
            for (AudioSource& s : *sources)
                s.isDefault = s.name == d.name;
    }
    // onSourceInfo appends straight to the caller's vector, so a failure midway would otherwise
    // leave part of a list.
    if (!ok)
        sources->clear();
    return ok;
}

AudioDeviceWatcher::AudioDeviceWatcher(QObject* parent) : QObject(parent) {}

// A new source or a removed sink gives true, a volume change on either gives false, and a change
// of the server itself gives true.
bool AudioDeviceWatcher::ChangesDevices(unsigned event)
{
    const unsigned facility = event & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
    const unsigned kind = event & PA_SUBSCRIPTION_EVENT_TYPE_MASK;
    // A source or sink "change" is its volume, its state or a stream
    // starting on it (a level meter opening is one): the list is the same.
    if (facility == PA_SUBSCRIPTION_EVENT_SOURCE || facility == PA_SUBSCRIPTION_EVENT_SINK)
        return kind == PA_SUBSCRIPTION_EVENT_NEW || kind == PA_SUBSCRIPTION_EVENT_REMOVE;
    // The server changes when its default input or output does.
    return facility == PA_SUBSCRIPTION_EVENT_SERVER && kind == PA_SUBSCRIPTION_EVENT_CHANGE;
}

AudioDeviceWatcher::~AudioDeviceWatcher() { stop(); }

bool AudioDeviceWatcher::start(const QString& server, QString* error)
{
    stop();
    if (!pulse_.connect(server, error))
        return false;
    bool ok;
    {
        PulseLock lock(pulse_);
        // Set before subscribing, so that no early event is missed.
        pa_context_set_subscribe_callback(pulse_.context(), &onEvent, this);
        pa_operation* op = pa_context_subscribe(
            pulse_.context(), pa_subscription_mask_t(PA_SUBSCRIPTION_MASK_SOURCE | PA_SUBSCRIPTION_MASK_SINK
                                                 | PA_SUBSCRIPTION_MASK_SERVER),
            nullptr, nullptr);
        // This says only that the request was issued; the server's answer is not waited for.
        ok = op != nullptr;
        if (op)
            pa_operation_unref(op);
        else if (error)
            *error = QStringLiteral("The sound server refused to report device changes: %1").arg(pulse_.lastError());
    }
    if (!ok)
        stop();
    return ok;
}

// Closing the connection ends the events; the destructor relies on this because onEvent holds a
// raw pointer to the watcher.
void AudioDeviceWatcher::stop() { pulse_.disconnect(); }

} // namespace platform
