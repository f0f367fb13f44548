/*
 * Gives callers one engine per model, made on first request and kept in a table until shutdown. An
 * engine mostly forwards: descriptions and tags to the media info reader, single frames to its
 * decoder cache, jobs and encoders to makers that are told the model. It makes its timeline player
 * and webcam source when first asked and shares them afterwards, whereas single-file players are
 * new on each call. One mutex guards the table, and another in each engine guards the two shared
 * objects.
 */
#include "engine/AudioLevels.h"
#include "engine/DecoderCache.h"
#include "engine/FfmpegSupport.h"
#include "engine/HardwareEncoders.h"
#include "engine/IKerboVideoEngine.h"
#include "engine/JobRunner.h"
#include "engine/MediaInfoReader.h"

#include "platform/Trace.h"

#include <QString>

#include <array>
#include <cstring>
#include <mutex>

namespace KerboVE {

namespace {

class KerboVideoEngine final : public IKerboVideoEngine {
public:
    // Members are initialised in the order they are declared, so pictures_ has to stay declared
    // before decoders_, which is built from it.
    explicit KerboVideoEngine(EngineModel::Enum model)
        : model_(model), pictures_(std::make_shared<MemoryBudget>(pictureMemoryLimit())), decoders_(pictures_)
    {
    }

    // Appends to the list without clearing it. With a null list the call just tells whether there
    // is any device.
    bool GetHardwareDevices(std::vector<HardwareDeviceInfo>* devices) override
    {
        const auto& found = hardwareEncoders();
        if (devices)
            devices->insert(devices->end(), found.begin(), found.end());
        return !found.empty();
    }

    KerboVEMediaInfo* OpenMediaInfo(const std::u16string& path, bool full, MediaOpenFailure::Enum* failure) override
    {
        std::string error;
        if (failure)
            *failure = MediaOpenFailure::None;
        // The reader takes `quick`, the opposite of `full`: a quick open has a time limit of 5
        // seconds, a full one 60.
        KerboVEMediaInfo* info = openMediaInfo(path, !full, &error, failure);
        if (!info)
            platform::traceWarning(QString::fromStdString("engine: " + error));
        return info;
    }

    // As OpenMediaInfo, but the first picture is normally decoded in the same open, fitted into
    // the box. If describing the file had to read packets on, that decode is left to
    // GetFirstFrame.
    KerboVEMediaInfo* OpenMediaInfoWithFirstFrame(const std::u16string& path, bool full, int32_t boxW, int32_t boxH,
                                                  MediaOpenFailure::Enum* failure) override
    {
        std::string error;
        if (failure)
            *failure = MediaOpenFailure::None;
        KerboVEMediaInfo* info = openMediaInfoWithFirstFrame(path, !full, boxW, boxH, &error, failure);
        if (!info)
            platform::traceWarning(QString::fromStdString("engine: " + error));
        return info;
    }

    KerboVEMediaSample* GetVideoFrame(const std::u16string& path, double time, int32_t format, int32_t* width,
                                      int32_t* height) override
    {
        if (format != PixelFormat::BGRA32 && format != PixelFormat::Gray8)
            return nullptr;
        return decoders_.sampleAt(path, time, format, width, height);
    }

    std::shared_ptr<MemoryBudget> GetPictureMemory() override { return pictures_; }

    // Opens the file anew for each tag. The buffer is written only on success.
    bool GetMetadata(const std::u16string& path, const std::u16string& tag, char16_t* buffer,
                     int32_t capacity) override
    {
        if (!buffer || capacity <= 0)
            return false;
        std::u16string value;
        if (!readMediaTag(path, tag, &value))
            return false;
        // Capacity counts UTF-16 units and one is kept for the terminator: with a capacity of 4,
        // "Title" comes back as "Tit", and the call still returns true.
        const size_t n = std::min<size_t>(value.size(), size_t(capacity - 1));
        std::memcpy(buffer, value.data(), n * sizeof(char16_t));
        buffer[n] = 0;
        return true;
    }

    int32_t DecodeAudioLevels(const std::u16string& path, int32_t levelCount, KerboVETranscoderCallback* callback,
                              std::mutex* levelsMutex, std::vector<uint8_t>* levels) override
    {
        return decodeAudioLevels(path, levelCount, callback, levelsMutex, levels);
    }

    KerboVEJobRunner* GetJobRunner() override { return makeJobRunner(model_); }
    KerboVEVideoEncoder* CreateVideoEncoder() override { return makeVideoEncoder(model_); }
    // The engine keeps the reference the player was made with and adds one for the caller, who
    // must release it. The lock keeps two first calls from making two players.
    KerboVEPlayer* GetPlayer() override
    {
        std::lock_guard<std::mutex> lock(playerMutex_);
        if (!player_)
            player_ = KerboVERef<KerboVEPlayer>::adopt(CreateTimelinePlayer());
        player_->AddRef();
        return player_.get();
    }
    KerboVESinglePlayer* CreatePlayer() override { return CreateSinglePlayer(); }
    // Shared like the player, with a reference added for the caller, so that the preview and the
    // recording read the same open camera.
    KerboVEWebcamSource* GetWebcamSource() override
    {
        std::lock_guard<std::mutex> lock(playerMutex_);
        if (!webcam_)
            webcam_ = KerboVERef<KerboVEWebcamSource>::adopt(CreateWebcamSource(CreateV4l2WebcamBackend()));
        webcam_->AddRef();
        return webcam_.get();
    }
    EngineModel::Enum GetModel() const override { return model_; }

private:
    const EngineModel::Enum model_;
    const std::shared_ptr<MemoryBudget> pictures_;
    DecoderCache decoders_;
    std::mutex playerMutex_; // guards player_ and webcam_
    KerboVERef<KerboVEPlayer> player_;
    KerboVERef<KerboVEWebcamSource> webcam_;
};

std::mutex g_enginesMutex; // guards g_engines
// Each filled slot holds the engine's first reference, which ShutdownKerboVedioEngine releases.
std::array<KerboVideoEngine*, EngineModel::Count> g_engines{};

} // namespace

// Adds no reference for the caller: the pointer is borrowed, and shutdown may end its life. A
// model outside the table gives null.
IKerboVideoEngine* GetKerboVedioEngine(EngineModel::Enum model)
{
    if (model < 0 || model >= EngineModel::Count)
        return nullptr;
    // Before any file reaches FFmpeg through this engine.
    ff::startFfmpeg();
    std::lock_guard<std::mutex> lock(g_enginesMutex);
    if (!g_engines[model])
        g_engines[model] = new KerboVideoEngine(model);
    return g_engines[model];
}

void ShutdownKerboVedioEngine()
{
    std::array<KerboVideoEngine*, EngineModel::Count> engines{};
    {
        std::lock_guard<std::mutex> lock(g_enginesMutex);
        // Emptying the table under the lock and releasing after it means that destroying an engine
        // does not hold up other callers. A second shutdown finds nothing to release, and a later
        // request makes a new engine.
        std::swap(engines, g_engines);
    }
    for (KerboVideoEngine* e : engines)
        if (e)
            e->Release();
}

} // namespace KerboVE
