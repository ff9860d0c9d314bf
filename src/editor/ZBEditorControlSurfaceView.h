#pragma once

#include "model/ZBControl.h"

/// The editor canvas of one document view: the size it shows the current container in and the
/// point of the container it is centred on. Main thread only.
class ZBEditorControlSurfaceView {
public:
    /// The canvas's size in view units.
    ZBControl::Point GetSize() const { return mSize; }
    void SetSize(const ZBControl::Point& size) { mSize = size; }

    /// Scrolls so that the point of the current container (container coordinates) is in the
    /// middle of the canvas.
    void CenterOn(const ZBControl::Point& point) { mCenter = point; }
    ZBControl::Point GetCenter() const { return mCenter; }

private:
    ZBControl::Point mSize;
    ZBControl::Point mCenter;
};
