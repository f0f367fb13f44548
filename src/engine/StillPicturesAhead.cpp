#include "engine/StillPicturesAhead.h"

#include "platform/Trace.h"

#include <QString>
#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <list>
#include <mutex>
#include <thread>

namespace KerboVE {

namespace {
// The timeline player's largest box for a picture (its composition asks
// for 4096 x 4096 and the player takes no more).
constexpr int32_t kPlayerBox = 4096;
} // namespace

struct StillPicturesAhead::State {
    enum class Stage { Waiting, Decoding, Decoded };
    struct Entry {
        Picture picture;
        Stage stage = Stage::Waiting;
        KerboVERef<KerboVEMediaSample> made;
        std::string error;
        std::chrono::steady_clock::time_point begun;
    };

    explicit State(StillPictureDecode d) : decode(std::move(d)) {}

    const StillPictureDecode decode;
    std::mutex mutex; // guards everything below
    std::condition_variable changed; // an entry changed stage or went, work came, or the end
    std::list<Entry> entries; // in the order they are decoded
    bool stopping = false;
    bool running = false; // the worker's loop has not ended
    int handedOver = 0;
    int waitedFor = 0;

    void work()
    {
        std::unique_lock<std::mutex> lock(mutex);
        while (!stopping) {
            const auto next = std::find_if(entries.begin(), entries.end(),
                                           [](const Entry& e) { return e.stage == Stage::Waiting; });
            // Nothing left to decode: the next Begin starts a worker again.
            if (next == entries.end())
                break;
            next->stage = Stage::Decoding;
            next->begun = std::chrono::steady_clock::now();
            const Picture picture = next->picture;
            lock.unlock();
            std::string error;
            KerboVERef<KerboVEMediaSample> made;
            try {
                made = decode ? decode(picture.path, picture.boxW, picture.boxH, picture.scale, &error)
                              : KerboVERef<KerboVEMediaSample>();
            } catch (...) {
                error = platform::currentExceptionText().toStdString();
            }
            lock.lock();
            // Dropped or begun again meanwhile: the entry is gone, and so
            // is the picture.
            const auto it = std::find_if(entries.begin(), entries.end(), [&](const Entry& e) {
                return e.stage == Stage::Decoding && e.picture == picture;
            });
            if (it != entries.end()) {
                it->stage = Stage::Decoded;
                it->made = std::move(made);
                it->error = std::move(error);
                const double seconds =
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - it->begun).count();
                platform::trace(QStringLiteral("A still picture under the playhead was decoded ahead in %1 s: %2")
                                    .arg(seconds, 0, 'f', 2)
                                    .arg(QString::fromStdU16String(picture.path)));
            }
            changed.notify_all();
        }
        running = false;
        changed.notify_all();
    }

    KerboVERef<KerboVEMediaSample> take(const Picture& asked, std::string* error)
    {
        std::unique_lock<std::mutex> lock(mutex);
        const auto find = [&] {
            return std::find_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.picture == asked; });
        };
        auto it = find();
        if (it != entries.end() && it->stage == Stage::Decoding) {
            // The same decode a second time would only take as long again
            // beside the first: its picture is waited for, until it comes
            // or is dropped.
            ++waitedFor;
            changed.notify_all();
            changed.wait_for(lock, kMostWait, [&] {
                it = find();
                return it == entries.end() || it->stage != Stage::Decoding;
            });
            it = find();
        }
        if (it == entries.end() || it->stage == Stage::Decoding)
            return {};
        if (it->stage == Stage::Waiting) {
            // Asked for before the worker came to it: the caller decodes it.
            entries.erase(it);
            return {};
        }
        KerboVERef<KerboVEMediaSample> made = std::move(it->made);
        if (error)
            *error = it->error;
        entries.erase(it);
        if (made) {
            ++handedOver;
            platform::trace(QStringLiteral("The player took a still picture decoded ahead: %1")
                                .arg(QString::fromStdU16String(asked.path)));
        }
        return made;
    }
};

StillPicturesAhead::Picture StillPicturesAhead::ForCell(std::u16string path, int32_t drawnW, int32_t drawnH,
                                                        float previewScale)
{
    Picture p;
    p.path = std::move(path);
    p.scale = std::isfinite(previewScale) && previewScale > 0 ? std::min(previewScale, 1.0f) : 1.0f;
    p.boxW = drawnW > 0 ? std::min(kPlayerBox, drawnW) : kPlayerBox;
    p.boxH = drawnW > 0 ? std::min(kPlayerBox, drawnH) : kPlayerBox;
    return p;
}

StillPicturesAhead::StillPicturesAhead(StillPictureDecode decode)
    : state_(std::make_shared<State>(std::move(decode)))
{
}

StillPicturesAhead::~StillPicturesAhead()
{
    const std::shared_ptr<State> state = state_;
    std::unique_lock<std::mutex> lock(state->mutex);
    state->stopping = true;
    state->entries.clear();
    state->changed.notify_all();
    // The worker holds its own reference to the state: one inside a decode
    // that does not come back ends on its own later.
    if (!state->changed.wait_for(lock, kJoinBound, [&] { return !state->running; }))
        platform::traceWarning(QStringLiteral("The decode of a still picture ahead did not end in time and was left "
                                              "running"));
}

void StillPicturesAhead::Begin(std::vector<Picture> pictures)
{
    if (pictures.size() > kMostPictures)
        pictures.resize(kMostPictures);
    const std::shared_ptr<State> state = state_;
    std::lock_guard<std::mutex> lock(state->mutex);
    if (state->stopping)
        return;
    state->entries.clear();
    for (Picture& p : pictures) {
        const bool twice = std::any_of(state->entries.begin(), state->entries.end(),
                                       [&](const State::Entry& e) { return e.picture == p; });
        if (twice || p.path.empty())
            continue;
        State::Entry entry;
        entry.picture = std::move(p);
        state->entries.push_back(std::move(entry));
    }
    if (!state->running && !state->entries.empty()) {
        state->running = true;
        // Detached, with its own reference to the state: the end waits for
        // it with a bound (see the destructor), never by a join that could
        // last as long as a decode.
        std::thread([state] { state->work(); }).detach();
    }
    state->changed.notify_all();
}

void StillPicturesAhead::Drop()
{
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->entries.clear();
    state_->changed.notify_all();
}

StillPictureDecode StillPicturesAhead::decode() const
{
    return [state = state_](const std::u16string& path, int32_t boxW, int32_t boxH, float scale,
                            std::string* error) -> KerboVERef<KerboVEMediaSample> {
        const Picture asked{path, boxW, boxH, scale};
        // A picture that failed ahead is tried again, for its reason.
        if (KerboVERef<KerboVEMediaSample> made = state->take(asked, nullptr))
            return made;
        return state->decode ? state->decode(path, boxW, boxH, scale, error) : KerboVERef<KerboVEMediaSample>();
    };
}

int StillPicturesAhead::handedOver() const
{
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->handedOver;
}

int StillPicturesAhead::waitedFor() const
{
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->waitedFor;
}

int StillPicturesAhead::held() const
{
    std::lock_guard<std::mutex> lock(state_->mutex);
    return int(state_->entries.size());
}

} // namespace KerboVE
