#pragma once

namespace platform {

// The programs' version, four numbers: the one definition the About boxes,
// the crash reports' names, the project files' writer and the plug-ins'
// host take it from (the build reads it from here too).
inline constexpr char kProgramVersion[] = "5.0.0.1278";

} // namespace platform
