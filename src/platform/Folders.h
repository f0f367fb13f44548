#pragma once

#include <QString>

namespace platform {

// The user's and the program's folders, after the XDG rules.  Every lookup
// reads the environment afresh, so tests can point them elsewhere.
QString programFolder();         // folder of the running executable
QString documentsFolder();       // the user's documents folder; empty when unknown
QString homeFolder();              // $HOME, else the account's home folder, never "/"
QString configFolder();          // $XDG_CONFIG_HOME or ~/.config
QString dataFolder();            // $XDG_DATA_HOME or ~/.local/share
QString cacheFolder();           // $XDG_CACHE_HOME or ~/.cache
QString stateFolder();           // $XDG_STATE_HOME or ~/.local/state
QString systemConfigFolder();    // first of $XDG_CONFIG_DIRS or /etc/xdg
QString tempFolder();

} // namespace platform
