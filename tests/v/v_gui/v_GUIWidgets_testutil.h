#pragma once

// Draws through a recording context and compares what reached it with a reference drawing, so a
// widget test says "draws exactly these shapes" in the drawing context's own calls.

#include "v/v_graphics2d/v_Graphics2DRecording_testutil.h"

#include <v_graphics2d/v_Graphics2D.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace widgettest {

using Vertices = std::vector<v::Graphics2D::Vertex>;

class DrawingTest : public g2dtest::RecordingTest {
protected:
    // Every vertex the drawing sent to the context, in order.
    Vertices Record(const std::function<void(v::Graphics2D&)>& draw) {
        mContext->draws.clear();
        g.Begin();
        draw(g);
        g.Flush();
        Vertices out;
        for (const auto& d : mContext->draws) {
            const Vertices drawn = d.DrawnVertices();
            out.insert(out.end(), drawn.begin(), drawn.end());
        }
        return out;
    }

    v::Graphics2D g{400, 400, 16384, 65536};
};

// Same positions (to a thousandth of a unit), colours and texture coordinates.
inline testing::AssertionResult SameVertices(const Vertices& actual, const Vertices& expected) {
    if (actual.size() != expected.size())
        return testing::AssertionFailure() << actual.size() << " vertices, expected " << expected.size();
    for (std::size_t i = 0; i < actual.size(); ++i) {
        const auto& a = actual[i];
        const auto& e = expected[i];
        if (std::fabs(a.x - e.x) > 1e-3f || std::fabs(a.y - e.y) > 1e-3f || a.r != e.r || a.g != e.g ||
            a.b != e.b || a.a != e.a || std::fabs(a.u - e.u) > 1e-6f || std::fabs(a.v - e.v) > 1e-6f) {
            return testing::AssertionFailure()
                   << "vertex " << i << " is (" << a.x << ", " << a.y << ") rgba " << int(a.r) << " "
                   << int(a.g) << " " << int(a.b) << " " << int(a.a) << ", expected (" << e.x << ", " << e.y
                   << ") rgba " << int(e.r) << " " << int(e.g) << " " << int(e.b) << " " << int(e.a);
        }
    }
    return testing::AssertionSuccess();
}

} // namespace widgettest
