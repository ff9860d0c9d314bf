#pragma once

// The drawing context the fuzz targets of the 2D layer and the text views draw on.

#include "FuzzSupport.h"
#include "v/v_graphics2d/v_Graphics2DRecording_testutil.h"

#include <v_graphics2d/v_Graphics2D.h>

#include <memory>

// A drawing context on a render context without a driver; the built-in face is font 1. Made once
// per process, as a function-local static of the target.
struct FuzzDrawingContext {
    FuzzDrawingContext() {
        FuzzQuietLogs();
        graphics = std::make_unique<v::Graphics2D>(640, 480, 16384, 65536);
    }
    g2dtest::FakeDrawingSetup setup;
    std::unique_ptr<v::Graphics2D> graphics;
};
