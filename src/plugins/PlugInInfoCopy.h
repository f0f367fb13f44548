#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

// The host's own copy of one format entry of an archive or decoder plug-in.
struct FormatEntryCopy {
    std::uint32_t flags = 0;
    std::uint32_t formatId = 0;
    std::string description;
    std::string shortName;
    std::vector<std::string> extensions;
    std::string shortName2;
    std::uint32_t value1 = 0;
    std::uint32_t value2 = 0;
    std::string text;
    std::vector<std::array<std::uint8_t, 16>> supportedMetadata;

    // Extensions match without regard to case, as on every system.
    bool HasExtension(const QString& extension) const;
};

// The host's deep copy of a plug-in's information record.  The head is the
// record up to its entries pointer (56 bytes; 64 for panes), kept as it came
// so that the cache can store it unchanged.
struct PlugInInfoCopy {
    std::vector<std::uint8_t> head;
    std::vector<FormatEntryCopy> formats;         // archive and decoder kinds
    std::vector<std::vector<std::uint8_t>> blobs; // command, camera, encoder entries; pane blocks

    QString Name() const;
    std::int32_t Count() const;
    void SetCount(std::int32_t count);
    bool IsPane() const { return head.size() == 64; }
};

// Bounds for what a plug-in hands over: counts, texts and blocks.
constexpr int kMaxInfoEntries = 1024;
constexpr int kMaxExtensionsPerEntry = 64;
constexpr std::size_t kMaxInfoText = 4096;
constexpr std::size_t kMaxPaneBlock = 65535; // the cache keeps 16 bits of a block's size
constexpr int kMaxMetadataItems = 1024;
