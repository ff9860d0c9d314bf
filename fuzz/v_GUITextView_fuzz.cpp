// Arbitrary bytes as the text of a text view, drawn at random sizes, orientations, alignments and
// wrap and clip settings on a render context without a driver: line feeds, tabs, long words,
// runs of spaces, inline commands, invalid UTF-8. The first four bytes pick the settings, the
// rest is the text. Checks that nothing crashes or hangs, that wrapping and re-measuring never
// lose or add a byte of the text, that the view always keeps a line, that every clip it pushes
// is popped, and that a view redrawn at another size draws the same text.

#include "FuzzDrawing.h"

#include <v_graphics2d/v_Graphics2D.h>
#include <v_gui/v_GUITextView.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace {

// Draws the view in one frame and checks what must hold after every draw.
void DrawAndCheck(v::Graphics2D& g, v::GUITextView& view, const std::string& text) {
    g.Begin();
    view.Draw(g);
    FuzzCheck(!g.IsClipEnabled());
    g.Flush();
    FuzzCheck(view.GetLineCount() >= 1);
    FuzzCheck(!view.IsLayoutDirty() && !view.IsMetricsDirty());
    FuzzCheck(view.GetText() == text);
    for (std::size_t k = 0; k < view.GetLineCount(); ++k) {
        // Wrapping ends a soft line only after it took something.
        FuzzCheck(!view.GetLine(k).soft || !view.GetLine(k).text.empty());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static FuzzDrawingContext context;
    if (size < 4) {
        return 0;
    }
    v::Graphics2D& g = *context.graphics;
    const int orientation = data[0] % 5; // 4: no orientation the drawing context knows
    const bool wrap = (data[0] & 0x08) != 0;
    const bool clip = (data[0] & 0x10) != 0;
    const bool shadow = (data[0] & 0x20) != 0;
    const int fontSize = data[1] % 40;
    // Widths and heights from nothing (or less, after the padding) to wider than the context.
    const float width = static_cast<float>(data[2]) * 3.0f - 20.0f;
    const float height = static_cast<float>(data[3] % 64) * 4.0f;
    const std::string text(reinterpret_cast<const char*>(data + 4), size - 4);

    v::RefPtr<v::GUITextView> view(new v::GUITextView());
    view->SetFrame({5, 5, width, height});
    view->SetFontSize(fontSize);
    view->SetOrientation(orientation);
    view->SetTextWrap(wrap);
    view->SetClip(clip);
    view->SetShadow(shadow);
    view->SetTextAlignment({1 + data[1] % 3, 1 + (data[1] >> 4) % 3});
    view->SetText(text);
    // What the view keeps: tabs expanded, one line feed after every line.
    const std::string kept = view->GetText();
    FuzzCheck(!kept.empty() && kept.back() == '\n');
    DrawAndCheck(g, *view, kept);

    // Another size, then the other wrap setting: each starts from the lines the last draw left.
    view->SetFrame({5, 5, height, width});
    DrawAndCheck(g, *view, kept);
    view->SetTextWrap(!wrap);
    DrawAndCheck(g, *view, kept);
    return 0;
}
