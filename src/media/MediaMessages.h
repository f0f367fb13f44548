#pragma once

// Messages the media managers and their workers post.  Payloads are ids:
// wParam names the manager (CMediaBinManager::Serial) where a window hears
// more than one, lParam the media or element id.
namespace media::msg {

constexpr unsigned WM_MEDIA_DECODED = 1233;        // wParam manager serial, lParam media id
constexpr unsigned WM_MEDIA_ITEMS_REMOVED = 1234;  // wParam manager serial
constexpr unsigned WM_MEDIA_ITEMS_ADDED = 1236;    // wParam manager serial
constexpr unsigned WM_MEDIA_SORTED = 1248;         // wParam manager serial
constexpr unsigned WM_WAVEFORM_PROGRESS = 1261;    // lParam element id
constexpr unsigned WM_MEDIA_FILES_IMPORTED = 1268; // wParam manager serial
constexpr unsigned WM_THUMBNAIL_READY = 1269;      // wParam element id
constexpr unsigned WM_LIBRARY_ITEMS_ADDED = 1283;  // wParam manager serial

} // namespace media::msg
