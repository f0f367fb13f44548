#pragma once

// The file extensions of camera raw photos the raw decoder opens (LibRaw
// reads each of them), lower case, each ended by a NUL, the list by two:
// the layout of a decoder's format entry.  The media bin takes the same
// list as pictures, so a file the decoder can open is never refused by name.
inline constexpr char kCameraRawExtensions[] =
    "cr2\0cr3\0crw\0nef\0nrw\0arw\0srf\0sr2\0dng\0raf\0orf\0rw2\0rwl\0pef\0ptx\0srw\0"
    "x3f\0erf\0kdc\0dcr\0mrw\0mos\0mef\0iiq\0"
    "3fr\0fff\0raw\0";
