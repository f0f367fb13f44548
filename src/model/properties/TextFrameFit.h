#pragma once

class CImageProperty;

// A text frame of w x h centred in the project canvas, which becomes the
// transform's fit canvas; a side of 0 keeps the old frame size.
void CentreTextFrame(CImageProperty& transform, int w, int h);
