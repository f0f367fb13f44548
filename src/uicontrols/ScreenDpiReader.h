#pragma once

// Sizes of the user interface follow the primary screen's logical DPI (what
// Xft.dpi sets), the DPI Qt draws point-sized fonts at: controls, pictures
// and text then scale as one. Call once a GUI application object exists.
void InstallScreenDpiReader();
