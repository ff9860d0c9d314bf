// Arbitrary bytes as text for the drawing context's text layout and measuring: inline commands
// (closed, unclosed, malformed colours, huge or negative sizes), invalid UTF-8 and code points no
// font has. The first byte picks the size and the fitting mode, the second the orientation and
// the widths. Checks that nothing crashes, that widths are finite and never negative, and that
// counts and indices stay within the text.

#include "FuzzDrawing.h"

#include <v_base/v_Text.h>
#include <v_graphics2d/v_Graphics2D.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static FuzzDrawingContext context;
    if (size < 2) {
        return 0;
    }
    v::Graphics2D& g = *context.graphics;
    const int fontSize = 1 + data[0] % 48;
    const int mode = (data[0] >> 6) % 3;
    const int orientation = data[1] % 6;
    const float maxWidth = static_cast<float>(data[1] >> 3) * 7.0f;
    const std::string text(reinterpret_cast<const char*>(data + 2), size - 2);
    const std::size_t codePoints = v::UTF8Length(text);

    g.Begin();
    std::vector<v::Graphics2D::Vertex> quads;
    float laidOut = 0.0f;
    g.LayoutText(quads, laidOut, fontSize, v::ColorRGBA::white, text, 1, orientation, maxWidth);
    FuzzCheck(quads.size() % 4 == 0 && quads.size() / 4 <= codePoints);
    FuzzCheck(std::isfinite(laidOut) && laidOut >= 0.0f);
    FuzzCheck(maxWidth <= 0.0f || laidOut <= maxWidth);

    const float width = g.GetTextWidth(fontSize, text, 1);
    FuzzCheck(std::isfinite(width) && width >= 0.0f);

    std::int64_t count = -1;
    float fitted = -1.0f;
    bool truncated = false;
    g.FitText(fontSize, text, maxWidth, count, fitted, truncated, mode, 1);
    FuzzCheck(count >= 0 && static_cast<std::size_t>(count) <= text.size());
    FuzzCheck(std::isfinite(fitted) && fitted >= 0.0f);
    FuzzCheck(mode != 0 || fitted <= maxWidth);

    const std::int64_t index = g.GetCharacterIndexAtPosition(fontSize, maxWidth, text, 1);
    FuzzCheck(index >= 0 && static_cast<std::size_t>(index) <= codePoints);

    g.DrawTextAt({10, 40}, fontSize, v::ColorRGBA::white, text, 1, orientation, maxWidth);
    g.DrawText({0, 0, 200, 100}, fontSize, v::ColorRGBA::white, 2, 2, text, 1, orientation);
    g.Flush();
    return 0;
}
