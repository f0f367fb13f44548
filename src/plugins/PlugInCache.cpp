// The information cache record of a plug-in: chunks of a 16-bit length and
// that many bytes, little-endian throughout.
#include "core/DualRegistryKey.h"
#include "plugins/PlugIn.h"

#include <QByteArray>
#include <cstring>

namespace {

// Offsets in the header chunk: priority at 0, state at 2, file size at 4, file time at 8 and cache
// version at 16, so 2 + 2 + 4 + 8 + 2 = 18 bytes. SaveInfoToCache and LoadInfoFromCache must agree
// on them.
constexpr int kHeaderLength = 18;

// Builds a record.
class ChunkWriter {
public:
    bool WriteChunk(const void* bytes, std::size_t length)
    {
        // A longer block does not fit the 16-bit length. It is refused before anything is
        // appended, so the record built so far stays well formed.
        if (length > 0xFFFF)
            return false;
        const std::uint16_t l = std::uint16_t(length);
        out_.append(reinterpret_cast<const char*>(&l), 2);
        out_.append(static_cast<const char*>(bytes), qsizetype(length));
        return true;
    }
    const QByteArray& Bytes() const { return out_; }

private:
    QByteArray out_;
};

// Reads a record; every read is bounded by what is left.
class ChunkReader {
public:
    explicit ChunkReader(const QByteArray& data) : data_(data) {}

    // Gives 0 at the end of the data as well as for an empty chunk, so both ReadChunk forms check
    // left() themselves.
    int PeekChunkLength() const
    {
        if (left() < 2)
            return 0;
        std::uint16_t l;
        std::memcpy(&l, data_.constData() + pos_, 2);
        return l;
    }
    // Copies min(L, wanted) bytes of the next chunk and moves past all of it.
    bool ReadChunk(void* destination, std::size_t wanted, std::size_t* got = nullptr)
    {
        if (left() < 2)
            return false;
        const std::size_t l = std::size_t(PeekChunkLength());
        // A chunk that claims more bytes than are left fails without moving the position.
        if (left() - 2 < std::int64_t(l))
            return false;
        const std::size_t n = std::min(l, wanted);
        std::memcpy(destination, data_.constData() + pos_ + 2, n);
        // Moves by the stored length, not the copied one, so the next read starts at a chunk
        // boundary. With a stored length of 20 and 18 wanted, 18 bytes are copied and the position
        // moves by 22.
        pos_ += 2 + std::int64_t(l);
        if (got)
            *got = n;
        return true;
    }
    // The next chunk's bytes, whole.
    bool ReadChunk(QByteArray* out)
    {
        if (left() < 2)
            return false;
        const std::int64_t l = PeekChunkLength();
        if (left() - 2 < l)
            return false;
        *out = data_.mid(qsizetype(pos_ + 2), qsizetype(l));
        pos_ += 2 + l;
        return true;
    }

private:
    std::int64_t left() const { return std::int64_t(data_.size()) - pos_; }
    // Held by reference: the byte array must outlive the reader.
    const QByteArray& data_;
    std::int64_t pos_ = 0;
};

void put(QByteArray& b, const void* p, std::size_t n)
{
    b.append(static_cast<const char*>(p), qsizetype(n));
}

// Writes exactly width bytes, zero-filled. At most width - 1 come from the text, so a field of 8
// holds up to 7 characters and always ends in a NUL.
void putField(QByteArray& b, const std::string& text, std::size_t width)
{
    QByteArray f(qsizetype(width), '\0');
    std::memcpy(f.data(), text.data(), std::min(text.size(), width - 1));
    b.append(f);
}

// The fields have no tags, so readFormatEntry must read them in this same order and with the same
// widths.
QByteArray formatEntryBytes(const FormatEntryCopy& e, bool decoder)
{
    QByteArray b;
    put(b, &e.flags, 4);
    put(b, &e.formatId, 4);
    putField(b, e.description, 40);
    putField(b, e.shortName, 8);
    // Each extension keeps its NUL and one more NUL ends the list: "jpg" and "jpeg" take 4 + 5 + 1
    // = 10 bytes.
    for (const std::string& x : e.extensions)
        b.append(x.c_str(), qsizetype(x.size() + 1));
    b.append('\0');
    putField(b, e.shortName2, 8);
    put(b, &e.value1, 4);
    put(b, &e.value2, 4);
    b.append(e.text.c_str(), qsizetype(e.text.size() + 1));
    if (decoder) {
        const std::int32_t count = std::int32_t(e.supportedMetadata.size());
        put(b, &count, 4);
        for (const auto& item : e.supportedMetadata)
            put(b, item.data(), 16);
    }
    return b;
}

// Reads one entry from the bytes of its chunk only.
class FieldReader {
public:
    explicit FieldReader(const QByteArray& b) : b_(b) {}
    void Fixed(void* out, std::size_t n)
    {
        if (pos_ + std::int64_t(n) <= b_.size())
            std::memcpy(out, b_.constData() + pos_, n);
        // Advances even when the read did not fit. The output then keeps the caller's value, and
        // all later reads from this chunk find nothing either.
        pos_ += std::int64_t(n);
    }
    std::string Field(std::size_t width)
    {
        std::string s;
        if (pos_ + std::int64_t(width) <= b_.size()) {
            const char* p = b_.constData() + pos_;
            s.assign(p, strnlen(p, width - 1));
        }
        pos_ += std::int64_t(width);
        return s;
    }
    // A NUL-terminated text; absent when no NUL lies inside the chunk.
    bool Text(std::string* out)
    {
        if (pos_ >= b_.size())
            return false;
        const char* p = b_.constData() + pos_;
        // The search stops at the chunk's end. Without a NUL there, neither the output nor the
        // position changes.
        const void* nul = std::memchr(p, 0, std::size_t(b_.size() - pos_));
        if (!nul)
            return false;
        const std::size_t n = std::size_t(static_cast<const char*>(nul) - p);
        out->assign(p, n);
        pos_ += std::int64_t(n) + 1;
        return true;
    }

private:
    const QByteArray& b_;
    std::int64_t pos_ = 0;
};

FormatEntryCopy readFormatEntry(const QByteArray& chunk, bool decoder)
{
    FormatEntryCopy e;
    FieldReader r(chunk);
    r.Fixed(&e.flags, 4);
    r.Fixed(&e.formatId, 4);
    e.description = r.Field(40);
    e.shortName = r.Field(8);
    std::string text;
    int guard = 0;
    // The empty text that ends the list is consumed by the condition itself, which leaves the
    // position at the second short name.
    while (r.Text(&text) && !text.empty() && ++guard <= kMaxExtensionsPerEntry)
        e.extensions.push_back(text);
    e.shortName2 = r.Field(8);
    r.Fixed(&e.value1, 4);
    r.Fixed(&e.value2, 4);
    if (r.Text(&text))
        e.text = text;
    if (decoder) {
        std::int32_t count = 0;
        r.Fixed(&count, 4);
        // The count comes from the stored bytes, so the loop is capped; a negative count gives no
        // items.
        for (std::int32_t i = 0; i < count && i < kMaxMetadataItems; ++i) {
            std::array<std::uint8_t, 16> item{};
            r.Fixed(item.data(), 16);
            e.supportedMetadata.push_back(item);
        }
    }
    return e;
}

} // namespace

// Builds the whole record in memory and stores it under the plug-in's path in one call at the end.
// An entry too large for a chunk therefore returns false with the key untouched.
bool PlugIn::SaveInfoToCache(DualRegistryKey& key) const
{
    ChunkWriter w;
    std::uint8_t header[kHeaderLength] = {};
    const std::uint16_t state = State();
    std::memcpy(header + 0, &priority_, 2);
    std::memcpy(header + 2, &state, 2);
    std::memcpy(header + 4, &fileSize_, 4);
    std::memcpy(header + 8, &fileTime_, 8);
    std::memcpy(header + 16, &traits_.cacheVersion, 2);
    w.WriteChunk(header, kHeaderLength);
    const auto info = Info();
    // Otherwise the header stands alone; LoadInfoFromCache stops after it when the state lacks
    // PIS_INITIALISED.
    if ((state & PIS_INITIALISED) && info) {
        w.WriteChunk(info->head.data(), info->head.size());
        const bool formats = traits_.kind == PlugInKind::Archive || traits_.kind == PlugInKind::Decoder;
        const int count = info->Count();
        for (int i = 0; i < count; ++i) {
            if (formats) {
                if (i >= int(info->formats.size()))
                    break;
                const QByteArray b = formatEntryBytes(info->formats[size_t(i)], traits_.kind == PlugInKind::Decoder);
                if (!w.WriteChunk(b.constData(), std::size_t(b.size())))
                    return false;
            } else {
                if (i >= int(info->blobs.size()))
                    break;
                const auto& blob = info->blobs[size_t(i)];
                if (!w.WriteChunk(blob.data(), blob.size()))
                    return false;
            }
        }
    }
    return key.SetBinary(Path(), w.Bytes()) == 0;
}

// Compares the record with fileSize_ and fileTime_, so both must be set before the call.
bool PlugIn::LoadInfoFromCache(const DualRegistryKey& key)
{
    QByteArray data;
    if (key.QueryValue(Path(), &data) != 0)
        return false;
    ChunkReader r(data);
    std::uint8_t header[kHeaderLength] = {};
    if (!r.ReadChunk(header, kHeaderLength))
        return false;
    std::uint16_t priority, state, version;
    std::uint32_t size;
    std::uint64_t time;
    std::memcpy(&priority, header + 0, 2);
    std::memcpy(&state, header + 2, 2);
    std::memcpy(&size, header + 4, 4);
    std::memcpy(&time, header + 8, 8);
    std::memcpy(&version, header + 16, 2);
    // Taken over before the comparison below, so the stored priority is kept even when the file
    // has changed and the rest of the record is rejected.
    priority_ = priority;
    if (size != fileSize_ || time != fileTime_ || version < traits_.cacheVersion)
        return false;
    FreeInfo();
    // From here on the cached state stays in place, even if a later chunk fails and the result is
    // false.
    SetState(state);
    if (!(state & PIS_INITIALISED))
        return true;
    auto info = std::make_shared<PlugInInfoCopy>();
    const bool pane = traits_.kind == PlugInKind::Pane;
    // The head is the plug-in's record up to its entry pointer, which lies at offset 64 in
    // PanePlugInInfo and 56 in PlugInInfo. A shorter stored head leaves the remaining bytes zero.
    info->head.assign(pane ? 64 : 56, 0);
    if (pane) {
        const std::uint32_t recordSize = 72;
        std::memcpy(info->head.data(), &recordSize, 4);
    }
    if (!r.ReadChunk(info->head.data(), info->head.size()))
        return false;
    const int count = info->Count();
    // Checked before the loop because the count comes from stored data.
    if (count < 0 || count > kMaxInfoEntries)
        return false;
    const bool formats = traits_.kind == PlugInKind::Archive || traits_.kind == PlugInKind::Decoder;
    for (int i = 0; i < count; ++i) {
        QByteArray chunk;
        if (!r.ReadChunk(&chunk))
            return false;
        if (formats) {
            info->formats.push_back(readFormatEntry(chunk, traits_.kind == PlugInKind::Decoder));
        } else if (pane) {
            info->blobs.emplace_back(chunk.begin(), chunk.end());
        } else {
            // Raw entries always get entrySize bytes: for a size of 68, a chunk of 60 is padded
            // with 8 zeros and one of 80 is cut. Pane blocks above keep their own length.
            std::vector<std::uint8_t> blob(traits_.entrySize, 0);
            std::memcpy(blob.data(), chunk.constData(), std::min(blob.size(), std::size_t(chunk.size())));
            info->blobs.push_back(std::move(blob));
        }
    }
    // Set only once every chunk has been read, so a damaged record never leaves partly filled info
    // behind.
    SetInfo(info);
    return true;
}
