// Drawing of the editor canvas. The canvas draws onto a recorder that keeps every call with its
// rectangles and points moved by the translation in force, so the tables below read the canvas's
// own pixels: rulers and their tick units, the four grid styles, the selection, the band and the
// link line, the dimension guides and the ruler markers. On a real GL3 context under Xvfb each grid
// style is drawn with a selection and a band; the captures without text are compared with the
// references in tests/data/editor, the one with rulers and guides is only kept for people to look
// at.

#include "BuildPaths.h"
#include "document/ZBDocument.h"
#include "editor/ZBControlFactory.h"
#include "editor/ZBEditorCanvasPicture.h"
#include "editor/ZBEditorCanvas_testutil.h"
#include "editor/ZBEditorContext_testutil.h"
#include "editor/ZBEditorControlSurfaceView.h"
#include "editor/ZBEditorHost.h"
#include "model/ZBControl.h"
#include "model/ZBControlType.h"
#include "surface/ZBControlRenderer.h"
#include "v/v_graphics2d/v_Graphics2DScene_testutil.h"
#include "v/v_gui/v_GUIDisplay_testutil.h"
#include "v_base/v_Time.h"
#include "v_display/v_Redraw.h"

#include <v_base/v_File.h>
#include <v_graphics2d/v_Graphics2DResources.h>

#include <Poco/File.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

testing::Environment* const kWindowSystem = testing::AddGlobalTestEnvironment(new gltest::WindowSystem);

using Rect = v::Rectangle<float>;
using Target = ZBEditorControlSurfaceView::DrawingTarget;

const v::ColorRGBA kWhite{1, 1, 1, 1};
const v::ColorRGBA kBlack{0, 0, 0, 1};
const v::ColorRGBA kGuide{1, 1, 1, 0.33f};
const v::ColorRGBA kYellow{1, 1, 0, 1};
const v::ColorRGBA kRulerBack{0.22f, 0.22f, 0.22f, 0.88f};
const v::ColorRGBA kRulerFore{0.66f, 0.66f, 0.66f, 1};
const v::ColorRGBA kShade{0, 0, 0, 0.25f};

// One recorded call; fields a call does not have stay at their defaults.
struct Call {
    std::string op;
    Rect rect;
    v::ColorRGBA colour;
    float width = 0.0f;
    float radius = 0.0f;
    glm::vec2 point{0.0f, 0.0f};
    glm::vec2 to{0.0f, 0.0f};
    std::string text;
    int size = 0;
    int32_t font = 0;
    int orientation = 0;
    float scale = 0.0f;
    Rect clip;
    size_t count = 0;
};

class Recorder : public Target {
public:
    std::vector<Call> calls;

    void PushTranslation() override { mStack.push_back(mOrigin); }
    void PopTranslation() override {
        ASSERT_FALSE(mStack.empty());
        mOrigin = mStack.back();
        mStack.pop_back();
    }
    void Translate(const glm::vec2& offset) override { mOrigin += offset; }
    void FillRect(const Rect& rect, const v::ColorRGBA& colour) override { Add("FillRect", rect, colour); }
    void FillRects(std::span<const Rect> rects, const v::ColorRGBA& colour) override {
        for (const Rect& rect : rects)
            Add("FillRect", rect, colour);
    }
    void DrawRect(const Rect& rect, float width, const v::ColorRGBA& colour) override {
        Add("DrawRect", rect, colour).width = width;
    }
    void DrawSelectionRect(const Rect& rect, float width, const v::ColorRGBA& outline,
                           const v::ColorRGBA& dash) override {
        Call& c = Add("DrawSelectionRect", rect, outline);
        c.width = width;
        c.to = {dash.r, dash.a};
    }
    void FillCircle(const glm::vec2& centre, float radius, const v::ColorRGBA& colour) override {
        Call& c = Add("FillCircle", {}, colour);
        c.point = centre + mOrigin;
        c.radius = radius;
    }
    void DrawCircle(const glm::vec2& centre, float radius, float width, const v::ColorRGBA& colour) override {
        Call& c = Add("DrawCircle", {}, colour);
        c.point = centre + mOrigin;
        c.radius = radius;
        c.width = width;
    }
    void DrawRoundLine(const glm::vec2& from, const glm::vec2& to, float width,
                       const v::ColorRGBA& colour) override {
        Call& c = Add("DrawRoundLine", {}, colour);
        c.point = from + mOrigin;
        c.to = to + mOrigin;
        c.width = width;
    }
    void DrawText(const Rect& rect, int size, const v::ColorRGBA& colour, int alignH, int alignV,
                  const std::string& text, int32_t font, int orientation) override {
        Call& c = Add("DrawText", rect, colour);
        c.size = size;
        c.text = text;
        c.font = font;
        c.orientation = orientation;
        EXPECT_EQ(alignH, 2);
        EXPECT_EQ(alignV, 2);
    }
    void DrawTextAtWithShadow(const glm::vec2& point, int size, const v::ColorRGBA& colour,
                              const std::string& text, int32_t font, const glm::vec2& shadowOffset,
                              const v::ColorRGBA& shadowColour) override {
        Call& c = Add("DrawTextAtWithShadow", {}, colour);
        c.point = point + mOrigin;
        c.size = size;
        c.text = text;
        c.font = font;
        EXPECT_EQ(shadowOffset, glm::vec2(1, 1));
        EXPECT_EQ(shadowColour, kBlack);
    }
    void DrawControls(std::span<const ZBControl::Ptr> controls, float scale, const glm::vec2& offset,
                      const Rect& clip) override {
        Call& c = Add("DrawControls", {}, {});
        c.point = offset + mOrigin;
        c.scale = scale;
        c.clip = clip;
        c.count = controls.size();
    }

    std::vector<Call> Of(const std::string& op) const {
        std::vector<Call> found;
        for (const Call& c : calls)
            if (c.op == op)
                found.push_back(c);
        return found;
    }
    std::vector<Call> Of(const std::string& op, const v::ColorRGBA& colour) const {
        std::vector<Call> found;
        for (const Call& c : calls)
            if (c.op == op && c.colour == colour)
                found.push_back(c);
        return found;
    }
    bool Has(const std::string& op, const Rect& rect, const v::ColorRGBA& colour) const {
        for (const Call& c : calls)
            if (c.op == op && c.colour == colour && Near(c.rect, rect))
                return true;
        return false;
    }
    std::vector<std::string> Texts(const std::string& op) const {
        std::vector<std::string> texts;
        for (const Call& c : Of(op))
            texts.push_back(c.text);
        return texts;
    }
    size_t Depth() const { return mStack.size(); }

    static bool Near(const Rect& a, const Rect& b) {
        return std::abs(a.x - b.x) < 0.01f && std::abs(a.y - b.y) < 0.01f && std::abs(a.w - b.w) < 0.01f &&
               std::abs(a.h - b.h) < 0.01f;
    }

private:
    Call& Add(const char* op, const Rect& rect, const v::ColorRGBA& colour) {
        Call c;
        c.op = op;
        c.rect = {rect.x + mOrigin.x, rect.y + mOrigin.y, rect.w, rect.h};
        c.colour = colour;
        calls.push_back(c);
        return calls.back();
    }

    glm::vec2 mOrigin{0.0f, 0.0f};
    std::vector<glm::vec2> mStack;
};

// A context that answers the application's faces, as the program's does.
class FacesContext : public editortest::TestContext, public ZBControlFontSource {
public:
    ZBControlFonts GetControlFonts() const override { return fonts; }

    ZBControlFonts fonts;
};

// A context whose main window is a windowless display with a pointer position the test sets, with
// the faces 7 (default) and 9 (monospaced).
class DisplayHost : public FacesContext {
public:
    DisplayHost() { fonts = ZBControlFonts{7, 9}; }
    v::Display* GetMainDisplay() override { return &display; }

    guitest::WindowlessDisplay<800, 600> display;
};

// A 400 x 300 document in an 800 x 600 canvas at UI scale 1, its settings set through the store
// of the context it is handed, the pointer outside the window.
struct CanvasDrawing : ::testing::Test {
    void SetUp() override {
        document->SetSize(400, 300);
        document->GetRoot()->SetProperty("color", v::ColorRGBA(0.2f, 0.3f, 0.4f, 1.0f));
        host.display.SetCursorPosition(-50, -50);
        canvas = new ZBEditorControlSurfaceView(host, nullptr, document.get());
        canvas->SetFrame(Rect(0, 0, 800, 600));
        canvas->UpdateLayout();
    }
    void TearDown() override {
        canvas = nullptr;
        document->Clear();
    }

    void Set(const char* key, int value) {
        host.Config().SetInt(key, value);
        host.Dispatch();
    }
    void Set(const char* key, bool value) {
        host.Config().SetBool(key, value);
        host.Dispatch();
    }
    Recorder Draw() {
        Recorder g;
        canvas->DrawContent(g);
        EXPECT_EQ(g.Depth(), 0u);
        return g;
    }
    ZBControl::Ptr AddBox(const Rect& frame) {
        ZBControl::Ptr c(new ZBControl(ZBControlType::BOX, frame, v::ColorRGBA(1, 0.5f, 0, 1)));
        c->SetProperty("visible", true);
        c->SetProperty("frame", frame);
        document->GetRoot()->AddChild(c);
        return c;
    }

    DisplayHost host;
    ZBDocument::Ptr document{new ZBDocument()};
    ZBEditorControlSurfaceView::Ptr canvas;
};

// The ticks of one ruler: foreground rectangles of the tick band, by position along the ruler.
std::map<float, Rect> Ticks(const Recorder& g, bool horizontal) {
    std::map<float, Rect> ticks;
    for (const Call& c : g.Of("FillRect", kRulerFore)) {
        if (horizontal && c.rect.y > 0 && c.rect.w == 1)
            ticks[c.rect.x] = c.rect;
        if (!horizontal && c.rect.x > 0 && c.rect.h == 1)
            ticks[c.rect.y] = c.rect;
    }
    return ticks;
}

// --- Rulers

TEST_F(CanvasDrawing, RulerTickUnitsFollowTheZoom) {
    struct Case {
        float zoom;
        float spacing; // pixels between ticks
        int unit;      // container units per tick
    };
    const Case cases[] = {{1.0f, 10.0f, 10}, {2.0f, 12.0f, 6}, {0.25f, 5.0f, 20}};
    for (const Case& k : cases) {
        document->SetZoom(k.zoom);
        const Recorder g = Draw();
        const glm::vec2 origin = canvas->GetOrigin();
        for (bool horizontal : {true, false}) {
            const std::map<float, Rect> ticks = Ticks(g, horizontal);
            ASSERT_GT(ticks.size(), 20u) << k.zoom;
            float previous = -1.0f;
            for (const auto& [at, rect] : ticks) {
                if (previous >= 0.0f) {
                    EXPECT_NEAR(at - previous, k.spacing, 1e-3) << k.zoom;
                }
                previous = at;
                // Its unit count: major ticks (every ten units) are 4 longer, medium ones 2.
                const float along = (at - (horizontal ? origin.x : origin.y)) / k.zoom;
                const long units = std::lround(along);
                EXPECT_NEAR(along, static_cast<float>(units), 1e-3);
                const float extra = units % (10 * k.unit) == 0  ? 4.0f
                                    : units % (2 * k.unit) == 0 ? 2.0f
                                                                : 0.0f;
                EXPECT_EQ(horizontal ? rect.h : rect.w, 3.0f + extra) << k.zoom << " at " << units;
                EXPECT_EQ(horizontal ? rect.y : rect.x, 17.0f - extra);
            }
        }
        // A label at each major tick, centred on it, naming its unit count.
        int labels = 0;
        for (const Call& c : g.Of("DrawText")) {
            const bool horizontal = c.orientation == 0;
            EXPECT_TRUE(c.orientation == 0 || c.orientation == 3);
            const float centre = horizontal ? c.rect.x + c.rect.w / 2 : c.rect.y + c.rect.h / 2;
            const float at = centre - 0.5f; // the tick is one pixel wide
            const long units = std::stol(c.text);
            EXPECT_EQ(units % (10 * k.unit), 0) << c.text;
            EXPECT_NEAR((at - (horizontal ? origin.x : origin.y)) / k.zoom, static_cast<float>(units), 1e-3);
            EXPECT_EQ(c.size, 9);
            EXPECT_EQ(c.font, 9) << "the application's monospaced face";
            EXPECT_EQ(c.colour, kRulerFore);
            ++labels;
        }
        EXPECT_GT(labels, 4) << k.zoom;
    }
}

TEST_F(CanvasDrawing, EachCanvasLabelsInTheFacesItsHostAnswers) {
    // A second window's canvas, whose host answers another monospaced face.
    DisplayHost other;
    other.fonts = ZBControlFonts{7, 13};
    other.display.SetCursorPosition(-50, -50);
    ZBDocument::Ptr second{new ZBDocument()};
    second->SetSize(400, 300);
    ZBEditorControlSurfaceView::Ptr otherCanvas =
        new ZBEditorControlSurfaceView(other, nullptr, second.get());
    otherCanvas->SetFrame(Rect(0, 0, 800, 600));
    otherCanvas->UpdateLayout();
    const struct Case {
        const char* what;
        ZBEditorControlSurfaceView* canvas;
        int32_t font;
    } cases[] = {
        {"this window's canvas", canvas.get(), 9},
        {"the other window's canvas", otherCanvas.get(), 13},
        {"this window's canvas after the other drew", canvas.get(), 9},
    };
    for (const Case& c : cases) {
        Recorder g;
        c.canvas->DrawContent(g);
        const std::vector<Call> labels = g.Of("DrawText");
        ASSERT_FALSE(labels.empty()) << c.what;
        for (const Call& label : labels)
            EXPECT_EQ(label.font, c.font) << c.what << ": " << label.text;
    }
    otherCanvas = nullptr;
    second->Clear();
}

TEST_F(CanvasDrawing, NoRulerTickOrLabelInTheTopLeftCorner) {
    // With the container's corner at (10, 10) inside the 20 x 20 corner, its 0 ticks are not drawn;
    // at (30, 30) they are.
    for (float corner : {10.0f, 30.0f}) {
        canvas->ScrollTo({corner, corner});
        ASSERT_EQ(canvas->GetOrigin(), glm::vec2(corner, corner));
        const Recorder g = Draw();
        for (bool horizontal : {true, false}) {
            const std::map<float, Rect> ticks = Ticks(g, horizontal);
            ASSERT_FALSE(ticks.empty());
            EXPECT_GE(ticks.begin()->first, 20.0f);
            EXPECT_NEAR(ticks.begin()->first, 20.0f, 1e-3);
        }
        const std::vector<std::string> texts = g.Texts("DrawText");
        EXPECT_EQ(std::count(texts.begin(), texts.end(), "0"), corner < 20 ? 0 : 2) << corner;
        EXPECT_EQ(std::count(texts.begin(), texts.end(), "100"), 2) << corner;
        for (const Call& c : g.Of("DrawText")) {
            const float centre = c.orientation == 0 ? c.rect.x + c.rect.w / 2 : c.rect.y + c.rect.h / 2;
            EXPECT_GE(centre, 20.0f) << c.text;
        }
    }
    // The backgrounds: the top band over the whole width, the left band below it.
    const Recorder g = Draw();
    EXPECT_TRUE(g.Has("FillRect", Rect(0, 0, 800, 20), kRulerBack));
    EXPECT_TRUE(g.Has("FillRect", Rect(0, 20, 20, 580), kRulerBack));
}

TEST_F(CanvasDrawing, RulersOffDrawNoRulers) {
    Set("editor.rulers", false);
    const Recorder g = Draw();
    EXPECT_TRUE(g.Of("FillRect", kRulerBack).empty());
    EXPECT_TRUE(g.Of("DrawText").empty());
}

// --- Grid

TEST_F(CanvasDrawing, GridStartsOneStepInAndStopsBeforeTheFarEdge) {
    const glm::vec2 o = canvas->GetOrigin();
    struct Case {
        int step;
        float first;   // container units of the first point on x
        size_t across; // points on x
        size_t down;   // points on y
    };
    // 400 by 20 leaves nothing over: the grid origin 0 moves one step in. 400 by 30 leaves 10 over:
    // the grid starts at 5; 300 by 30 leaves nothing.
    const Case cases[] = {{20, 20, 19, 14}, {30, 5, 14, 9}};
    for (const Case& k : cases) {
        Set("editor.grid.step", k.step);
        const std::vector<Call> dots = Draw().Of("FillCircle", canvas->GetGridColor());
        ASSERT_EQ(dots.size(), k.across * k.down) << k.step;
        std::set<float> xs, ys;
        for (const Call& c : dots) {
            xs.insert(c.point.x - o.x);
            ys.insert(c.point.y - o.y);
            EXPECT_EQ(c.radius, 1.0f);
        }
        EXPECT_FLOAT_EQ(*xs.begin(), k.first);
        EXPECT_FLOAT_EQ(*ys.begin(), static_cast<float>(k.step));
        EXPECT_LT(*xs.rbegin(), 399.0f);
        EXPECT_LT(*ys.rbegin(), 299.0f);
    }
    // Style 1: one-pixel lines over the whole container, the vertical ones first.
    Set("editor.grid.step", 20);
    Set("editor.grid.style", 1);
    const std::vector<Call> lines = Draw().Of("FillRect", canvas->GetGridColor());
    ASSERT_EQ(lines.size(), 19u + 14u);
    EXPECT_TRUE(Recorder::Near(lines.front().rect, Rect(o.x + 20, o.y, 1, 300)));
    EXPECT_TRUE(Recorder::Near(lines[19].rect, Rect(o.x, o.y + 20, 400, 1)));
    // Hidden, no grid at all.
    Set("editor.grid", false);
    EXPECT_TRUE(Draw().Of("FillRect", canvas->GetGridColor()).empty());
}

TEST_F(CanvasDrawing, PlusAndCrossMarksFollowTheStepAndZoom) {
    struct Case {
        int style;
        float zoom;
        int step;
        std::vector<Rect> mark; // around the first grid point (e, e), relative to it
    };
    const Case cases[] = {
        // e = 20: arms of 2, a plus 5 pixels across and 5 down.
        {2, 1.0f, 20, {{-2, 0, 5, 1}, {0, -2, 1, 2}, {0, 1, 1, 2}}},
        // e = 10 is under 16: single pixels.
        {2, 1.0f, 10, {{0, 0, 1, 1}}},
        // e = 40 at zoom 2: three pixels along each diagonal, 13 pixels in all.
        {3,
         2.0f,
         20,
         {{0, 0, 1, 1},
          {-1, -1, 1, 1},
          {1, -1, 1, 1},
          {-1, 1, 1, 1},
          {1, 1, 1, 1},
          {-2, -2, 1, 1},
          {2, -2, 1, 1},
          {-2, 2, 1, 1},
          {2, 2, 1, 1},
          {-3, -3, 1, 1},
          {3, -3, 1, 1},
          {-3, 3, 1, 1},
          {3, 3, 1, 1}}},
        // e = 20 at zoom 1: a single diagonal step.
        {3, 1.0f, 20, {{0, 0, 1, 1}, {-1, -1, 1, 1}, {1, -1, 1, 1}, {-1, 1, 1, 1}, {1, 1, 1, 1}}},
    };
    for (const Case& k : cases) {
        Set("editor.grid.style", k.style);
        Set("editor.grid.step", k.step);
        document->SetZoom(k.zoom);
        const glm::vec2 o = canvas->GetOrigin();
        const float e = k.zoom * static_cast<float>(k.step);
        const glm::vec2 point{std::floor(o.x + e), std::floor(o.y + e)};
        std::vector<Rect> around;
        for (const Call& c : Draw().Of("FillRect", canvas->GetGridColor()))
            if (std::abs(c.rect.x - point.x) < e / 2 && std::abs(c.rect.y - point.y) < e / 2)
                around.push_back(Rect(c.rect.x - point.x, c.rect.y - point.y, c.rect.w, c.rect.h));
        ASSERT_EQ(around.size(), k.mark.size()) << "style " << k.style << " zoom " << k.zoom;
        for (size_t i = 0; i < around.size(); ++i)
            EXPECT_TRUE(Recorder::Near(around[i], k.mark[i]))
                << "style " << k.style << " zoom " << k.zoom << " part " << i << ": " << around[i].x << ","
                << around[i].y << " " << around[i].w << "x" << around[i].h;
    }
}

TEST_F(CanvasDrawing, GridVisitsOnlyThePointsThatReachIntoTheCanvas) {
    // At zoom 10 the 4000 x 3000 pixel container is much larger than the canvas: the dots drawn
    // cover the canvas and a step around it, not the whole container.
    Set("editor.grid.step", 5);
    document->SetZoom(10.0f);
    const glm::vec2 o = canvas->GetOrigin();
    const std::vector<Call> dots = Draw().Of("FillCircle", canvas->GetGridColor());
    ASSERT_FALSE(dots.empty());
    float left = 1e9f, right = -1e9f, top = 1e9f, bottom = -1e9f;
    for (const Call& c : dots) {
        left = std::min(left, c.point.x);
        right = std::max(right, c.point.x);
        top = std::min(top, c.point.y);
        bottom = std::max(bottom, c.point.y);
        // Every dot lies on the container's grid.
        const float i = (c.point.x - o.x) / 50.0f;
        EXPECT_NEAR(i, std::round(i), 1e-4);
    }
    EXPECT_LE(left, 10.0f);
    EXPECT_GE(right, 790.0f);
    EXPECT_LE(top, 10.0f);
    EXPECT_GE(bottom, 590.0f);
    EXPECT_GE(left, -110.0f);
    EXPECT_LE(right, 910.0f);
    EXPECT_LE(dots.size(), 20u * 16u);
}

// --- Container and controls

TEST_F(CanvasDrawing, ContainerAreaAndControlsFollowOriginAndZoomAtTheCanvasPosition) {
    AddBox({10, 10, 50, 40});
    AddBox({100, 10, 50, 40});
    // The canvas sits at (30, 25) in its parent: everything moves with it.
    canvas->SetFrame(Rect(30, 25, 800, 600));
    document->SetZoom(2.0f);
    const glm::vec2 o = canvas->GetOrigin();
    const Recorder g = Draw();
    ASSERT_FALSE(g.calls.empty());
    EXPECT_EQ(g.calls.front().op, "FillRect");
    EXPECT_TRUE(Recorder::Near(g.calls.front().rect, Rect(30 + o.x, 25 + o.y, 800, 600)));
    EXPECT_EQ(g.calls.front().colour, v::ColorRGBA(0.2f, 0.3f, 0.4f, 1.0f));
    const std::vector<Call> drawn = g.Of("DrawControls");
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].count, 2u);
    EXPECT_EQ(drawn[0].scale, 2.0f);
    EXPECT_EQ(drawn[0].point, glm::vec2(30, 25) + o);
    EXPECT_TRUE(Recorder::Near(drawn[0].clip, Rect(-o.x / 2, -o.y / 2, 400, 300)));
    EXPECT_TRUE(g.Has("FillRect", Rect(30, 25, 800, 20), kRulerBack));
}

TEST_F(CanvasDrawing, APagersPageIsFilledWithTheDimmedBackgroundsOfPagerAndPage) {
    ZBControl::Ptr pager(
        new ZBControl(ZBControlType::PAGER, {20, 20, 200, 100}, v::ColorRGBA(0.8f, 0.4f, 1.0f, 1)));
    pager->SetProperty("background", true);
    ZBControl::Ptr page(
        new ZBControl(ZBControlType::GROUP, {0, 0, 200, 100}, v::ColorRGBA(0.4f, 1.0f, 0.8f, 0.5f)));
    pager->AddChild(page);
    document->GetRoot()->AddChild(pager);
    for (bool pageBackground : {true, false}) {
        page->SetProperty("background", pageBackground);
        document->SetCurrentContainer(page);
        const Recorder g = Draw();
        std::vector<v::ColorRGBA> fills;
        for (const Call& c : g.calls) {
            if (c.op == "DrawControls")
                break;
            if (c.op == "FillRect" && c.colour != canvas->GetGridColor())
                fills.push_back(c.colour);
        }
        std::vector<v::ColorRGBA> expected = {v::ColorRGBA(0.2f, 0.3f, 0.4f, 1),
                                              v::ColorRGBA(0.2f, 0.1f, 0.25f, 1)};
        if (pageBackground)
            expected.push_back(v::ColorRGBA(0.1f, 0.25f, 0.2f, 0.5f));
        ASSERT_EQ(fills.size(), expected.size()) << pageBackground;
        for (size_t i = 0; i < fills.size(); ++i) {
            EXPECT_NEAR(fills[i].r, expected[i].r, 1e-5);
            EXPECT_NEAR(fills[i].g, expected[i].g, 1e-5);
            EXPECT_NEAR(fills[i].b, expected[i].b, 1e-5);
            EXPECT_NEAR(fills[i].a, expected[i].a, 1e-5);
        }
    }
}

// --- Selection, gestures, guides and markers

TEST_F(CanvasDrawing, GestureModesChooseHandlesGuidesAndRulerMarkers) {
    const ZBControl::Ptr first = AddBox({100, 80, 60, 50});
    const ZBControl::Ptr second = AddBox({200, 150, 20, 10});
    document->GetSelection().Add(first);
    document->GetSelection().Add(second);
    // The pointer is over the canvas at (300, 250).
    host.display.SetCursorPosition(300, 250);
    const glm::vec2 o = canvas->GetOrigin();
    struct Case {
        int mode;
        bool handles, guides, shades;
    };
    const Case cases[] = {
        {ZBCanvasGesture::IDLE, true, false, false},
        {ZBCanvasGesture::PAN, true, false, false},
        {ZBCanvasGesture::BAND, true, false, false},
        {ZBCanvasGesture::MOVE, false, true, true},
        {ZBCanvasGesture::RESIZE_TOP_LEFT, false, true, true},
        {ZBCanvasGesture::RESIZE_BOTTOM_RIGHT, false, true, true},
        {ZBCanvasGesture::LINK, false, false, true},
    };
    for (const Case& k : cases) {
        canvas->SetGestureForTesting(k.mode, {0, 0}, {0, 0});
        const Recorder g = Draw();
        const std::string mode = std::to_string(k.mode);
        // Handles: a black disc and a white ring of radius 4 at each of the block's eight points.
        const std::vector<Call> discs = g.Of("FillCircle", kBlack);
        const std::vector<Call> rings = g.Of("DrawCircle", kWhite);
        EXPECT_EQ(discs.size(), k.handles ? 8u : 0u) << mode;
        EXPECT_EQ(rings.size(), k.handles ? 8u : 0u) << mode;
        if (k.handles) {
            const glm::vec2 expected[] = {{100, 80},  {160, 80},  {220, 80},  {100, 160},
                                          {160, 160}, {220, 160}, {100, 120}, {220, 120}};
            for (size_t i = 0; i < 8; ++i) {
                EXPECT_EQ(discs[i].point, o + expected[i]) << mode << " handle " << i;
                EXPECT_EQ(rings[i].point, o + expected[i]);
                EXPECT_EQ(discs[i].radius, 4.0f);
                EXPECT_EQ(rings[i].width, 1.0f);
            }
            // Each control's outline, then the block's.
            const std::vector<Call> outlines = g.Of("DrawRect", kWhite);
            ASSERT_EQ(outlines.size(), 3u);
            EXPECT_TRUE(Recorder::Near(outlines[0].rect, Rect(o.x + 100, o.y + 80, 60, 50)));
            EXPECT_TRUE(Recorder::Near(outlines[1].rect, Rect(o.x + 200, o.y + 150, 20, 10)));
            EXPECT_TRUE(Recorder::Near(outlines[2].rect, Rect(o.x + 100, o.y + 80, 120, 80)));
        } else {
            EXPECT_TRUE(g.Of("DrawRect", kWhite).empty()) << mode;
        }
        EXPECT_EQ(g.Of("DrawTextAtWithShadow").empty(), !k.guides) << mode;
        EXPECT_EQ(g.Has("FillRect", Rect(o.x + 100 - 15, o.y + 80, 11, 1), kGuide), k.guides) << mode;
        // Ruler shades over the block with markers at its edges, or the pointer's markers.
        EXPECT_EQ(g.Has("FillRect", Rect(o.x + 100, 0, 120, 20), kShade), k.shades) << mode;
        EXPECT_EQ(g.Has("FillRect", Rect(0, o.y + 80, 20, 80), kShade), k.shades) << mode;
        EXPECT_EQ(g.Has("FillRect", Rect(o.x + 220, 0, 1, 20), kRulerFore), k.shades) << mode;
        EXPECT_EQ(g.Has("FillRect", Rect(0, o.y + 160, 20, 1), kRulerFore), k.shades) << mode;
        EXPECT_EQ(g.Has("FillRect", Rect(300, 0, 1, 20), kRulerFore), !k.shades) << mode;
        EXPECT_EQ(g.Has("FillRect", Rect(0, 250, 20, 1), kRulerFore), !k.shades) << mode;
    }
    // During a move the guides and shades follow the block.
    canvas->SetGestureForTesting(ZBCanvasGesture::MOVE, {0, 0}, {0, 0});
    document->GetSelection().MoveTo({140, 100});
    const Recorder moved = Draw();
    EXPECT_TRUE(moved.Has("FillRect", Rect(o.x + 140 - 15, o.y + 100, 11, 1), kGuide));
    EXPECT_TRUE(moved.Has("FillRect", Rect(o.x + 140, 0, 120, 20), kShade));
    EXPECT_TRUE(moved.Has("FillRect", Rect(0, o.y + 100, 20, 80), kShade));
    const std::vector<std::string> labels = moved.Texts("DrawTextAtWithShadow");
    EXPECT_EQ(labels, (std::vector<std::string>{"140", "100", "80", "120"}));
    // The pointer outside the canvas gets no markers.
    canvas->SetGestureForTesting(ZBCanvasGesture::IDLE, {0, 0}, {0, 0});
    host.display.SetCursorPosition(900, 250);
    for (const Call& c : Draw().Of("FillRect", kRulerFore))
        EXPECT_TRUE(c.rect.x > 0 && c.rect.y > 0) << "a marker at " << c.rect.x << "," << c.rect.y;
}

TEST_F(CanvasDrawing, DimensionGuidesOfLargeAndSmallBlocks) {
    struct Case {
        Rect frame;
        float zoom;
        bool halves; // both halves of each line drawn (none when shorter than nothing)
    };
    const Case cases[] = {
        {{100, 80, 120, 90}, 1.0f, true}, {{100, 80, 30, 24}, 1.0f, false}, {{50, 40, 30, 24}, 2.0f, true}};
    ZBControl::Ptr box = AddBox({0, 0, 10, 10});
    document->GetSelection().Add(box);
    for (const Case& k : cases) {
        box->SetProperty("frame", k.frame);
        document->SetZoom(k.zoom);
        canvas->SetGestureForTesting(ZBCanvasGesture::RESIZE_RIGHT, {0, 0}, {0, 0});
        const glm::vec2 o = canvas->GetOrigin();
        const Recorder g = Draw();
        const float u = o.x + k.zoom * k.frame.x, t = o.y + k.zoom * k.frame.y;
        const float w = k.zoom * k.frame.w, l = k.zoom * k.frame.h;
        std::vector<Rect> expected = {
            {u - 15, t, 11, 1}, {u, t - 15, 1, 11}, {u + w + 10, t, 11, 1}, {u + w + 10, t + l, 11, 1}};
        if (k.halves) {
            expected.push_back({u + w + 15, t + 1, 1, l / 2 - 20});
            expected.push_back({u + w + 15, t + l / 2 + 20, 1, l / 2 - 20});
        }
        expected.push_back({u, t + l + 10, 1, 11});
        expected.push_back({u + w, t + l + 10, 1, 11});
        if (k.halves) {
            expected.push_back({u + 1, t + l + 15, w / 2 - 20, 1});
            expected.push_back({u + w / 2 + 20, t + l + 15, w / 2 - 20, 1});
        }
        const std::vector<Call> guides = g.Of("FillRect", kGuide);
        ASSERT_EQ(guides.size(), expected.size()) << k.frame.w << " at " << k.zoom;
        for (size_t i = 0; i < guides.size(); ++i) {
            EXPECT_TRUE(Recorder::Near(guides[i].rect, expected[i])) << i;
            EXPECT_GT(guides[i].rect.w, 0.0f);
            EXPECT_GT(guides[i].rect.h, 0.0f);
        }
        // The labels in container units, at size 10 in white with the application's monospaced face.
        const std::vector<Call> labels = g.Of("DrawTextAtWithShadow");
        ASSERT_EQ(labels.size(), 4u);
        const std::string texts[] = {
            std::to_string(static_cast<int>(k.frame.x)), std::to_string(static_cast<int>(k.frame.y)),
            std::to_string(static_cast<int>(k.frame.h)), std::to_string(static_cast<int>(k.frame.w))};
        const glm::vec2 points[] = {
            {u - 25, t - 20}, {u - 25, t - 10}, {u + w + 10, t + l / 2 + 4}, {u + w / 2 - 10, t + l + 20}};
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(labels[i].text, texts[i]);
            EXPECT_EQ(labels[i].point, points[i]) << i;
            EXPECT_EQ(labels[i].size, 10);
            EXPECT_EQ(labels[i].colour, kWhite);
            EXPECT_EQ(labels[i].font, 9);
        }
    }
}

TEST_F(CanvasDrawing, BandAndLinkLine) {
    const ZBControl::Ptr box = AddBox({100, 80, 60, 50});
    const glm::vec2 o = canvas->GetOrigin();
    // The band spans the press and pointer points whichever way it was dragged.
    canvas->SetGestureForTesting(ZBCanvasGesture::BAND, {300, 200}, {250, 260});
    Recorder g = Draw();
    EXPECT_TRUE(g.Has("FillRect", Rect(250, 200, 50, 60), kGuide));
    ASSERT_EQ(g.Of("DrawSelectionRect").size(), 1u);
    const Call band = g.Of("DrawSelectionRect").front();
    EXPECT_TRUE(Recorder::Near(band.rect, Rect(250, 200, 50, 60)));
    EXPECT_EQ(band.colour, kWhite);
    EXPECT_EQ(band.to, glm::vec2(0, 1)) << "black dashes";
    EXPECT_TRUE(g.Of("DrawRoundLine").empty());

    document->GetSelection().Add(box);
    canvas->SetGestureForTesting(ZBCanvasGesture::LINK, {130, 100}, {350, 260});
    g = Draw();
    EXPECT_TRUE(g.Of("DrawSelectionRect").empty());
    EXPECT_TRUE(g.Has("DrawRect", Rect(o.x + 100, o.y + 80, 60, 50), kYellow));
    const std::vector<Call> lines = g.Of("DrawRoundLine", kYellow);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].point, glm::vec2(130, 100));
    EXPECT_EQ(lines[0].to, glm::vec2(350, 260));
    EXPECT_EQ(lines[0].width, 2.0f);
}

TEST_F(CanvasDrawing, NothingWithoutADocument) {
    canvas->SetDocument(nullptr);
    EXPECT_TRUE(Draw().calls.empty());
}

// --- On a real context

// The framework clock held still, so the band's dashes stand in the same place in every run.
class StillClock {
public:
    StillClock() : mPrevious(v::SetMicrosSource(&Now)) {}
    ~StillClock() { v::SetMicrosSource(mPrevious); }
    StillClock(const StillClock&) = delete;
    StillClock& operator=(const StillClock&) = delete;

private:
    static double Now() { return 1.0e6; }
    v::MicrosSource mPrevious;
};

using g2dtest::ExpectSamePixels;

// Compares a scene with its reference in tests/data/editor.
void ExpectMatchesReference(const g2dtest::Scene& scene, const std::string& name) {
    g2dtest::ExpectMatchesReference(scene, std::string(buildpaths::SourceDir()) + "/tests/data/editor", name);
}

// The UI scales the kept picture is compared at, each with the canvas's frame in the scene where a
// layout at that scale puts it: on whole pixels, or off them as at 1.25 and 1.5 and at a monitor's
// 1.1458 (the program's canvas at y = 93.664).
struct UIScale {
    float scale;
    Rect frame;
};
const UIScale kUIScales[] = {
    {1.0f, {0, 0, 256, 192}}, {1.25f, {3.75f, 2.5f, 248.5f, 187.5f}}, {1.5f, {4.5f, 1.5f, 247, 189}},
    {2.0f, {6, 4, 244, 184}}, {1.1458f, {0, 5.664f, 256, 180}},
};

// A change to a document, and how the canvas's kept picture is drawn in the frame after it: not at
// all, in parts (and how many parts, where a step says), whole; and whether controls joining it are
// drawn over it.
struct PictureStep {
    std::string what;
    std::function<void()> change;
    int parts;
    int wholes;
    int partsDrawn = -1;
    int joins = 0;
};

template <typename B>
class CanvasScene : public g2dtest::SceneTest<B> {
protected:
    void SetUp() override {
        g2dtest::SceneTest<B>::SetUp();
        if (this->IsSkipped())
            return;
        document = ThreeBoxes();
        canvas = MakeCanvas(*document, 1.0f, Rect(0, 0, this->kWidth, this->kHeight));
    }
    // A 200 x 140 document of three boxes, the second selected.
    static ZBDocument::Ptr ThreeBoxes() {
        ZBDocument::Ptr made(new ZBDocument());
        made->SetSize(200, 140);
        made->GetRoot()->SetProperty("color", v::ColorRGBA(0.15f, 0.2f, 0.3f, 1.0f));
        const Rect frames[] = {{20, 20, 60, 40}, {100, 30, 70, 30}, {40, 80, 120, 40}};
        for (const Rect& frame : frames) {
            ZBControl::Ptr c(new ZBControl(ZBControlType::BOX, frame, v::ColorRGBA(1.0f, 0.6f, 0.1f, 1)));
            c->SetProperty("visible", true);
            c->SetProperty("frame", frame);
            made->GetRoot()->AddChild(c);
        }
        made->GetSelection().Add(made->GetRoot()->GetChildren()[1]);
        return made;
    }
    // A canvas of the document at a UI scale, laid out in frame (scene units) as a layout at that
    // scale places it.
    ZBEditorControlSurfaceView::Ptr MakeCanvas(ZBDocument& shown, float scale, const Rect& frame) {
        ZBEditorControlSurfaceView::Ptr made = new ZBEditorControlSurfaceView(settings, nullptr, &shown);
        made->SetScale(scale);
        made->SetFrame(frame);
        made->UpdateLayout();
        return made;
    }
    void TearDown() override {
        canvas = nullptr;
        if (document)
            document->Clear();
        g2dtest::SceneTest<B>::TearDown();
    }
    void Set(const char* key, int value) {
        settings.Config().SetInt(key, value);
        settings.Dispatch();
    }
    void Set(const char* key, bool value) {
        settings.Config().SetBool(key, value);
        settings.Dispatch();
    }
    // Makes each change and draws a frame of kept, a canvas that keeps its picture, and of
    // straight, a canvas of the same document that draws without one: the picture is drawn as the
    // step says, and the two frames are equal pixel for pixel.
    void ExpectDrawnAsStraight(ZBEditorControlSurfaceView& kept, ZBEditorControlSurfaceView& straight,
                               const std::vector<PictureStep>& steps) {
        const ZBEditorCanvasPicture& picture = kept.GetPicture();
        for (const PictureStep& step : steps) {
            SCOPED_TRACE(step.what);
            step.change();
            kept.UpdateLayout();
            straight.UpdateLayout();
            const std::uint64_t parts = picture.GetPartDraws();
            const std::uint64_t wholes = picture.GetWholeDraws();
            const std::uint64_t partsDrawn = picture.GetPartsDrawn();
            const std::uint64_t joins = picture.GetJoinDraws();
            const g2dtest::Scene keptScene =
                this->Render("canvas-kept", [&](v::Graphics2D& g) { kept.Draw(g); });
            const g2dtest::Scene drawnScene =
                this->Render("canvas-straight", [&](v::Graphics2D& g) { straight.Draw(g); });
            EXPECT_EQ(picture.GetPartDraws() - parts, static_cast<std::uint64_t>(step.parts));
            EXPECT_EQ(picture.GetWholeDraws() - wholes, static_cast<std::uint64_t>(step.wholes));
            if (step.partsDrawn >= 0)
                EXPECT_EQ(picture.GetPartsDrawn() - partsDrawn, static_cast<std::uint64_t>(step.partsDrawn));
            EXPECT_EQ(picture.GetJoinDraws() - joins, static_cast<std::uint64_t>(step.joins));
            ExpectSamePixels(keptScene, drawnScene);
        }
    }

    StillClock clock;
    FacesContext settings;
    ZBDocument::Ptr document;
    ZBEditorControlSurfaceView::Ptr canvas;
};
using Backends = testing::Types<gltest::gl3Backend>;
TYPED_TEST_SUITE(CanvasScene, Backends, gltest::BackendNames);

TYPED_TEST(CanvasScene, EachGridStyleWithASelectionAndABand) {
    this->Set("editor.rulers", false);
    this->Set("editor.grid.step", 10);
    const glm::vec2 o = this->canvas->GetOrigin();
    this->canvas->SetGestureForTesting(ZBCanvasGesture::BAND, o + glm::vec2(30, 70), o + glm::vec2(150, 130));
    const char* const names[] = {"canvas-grid-circle", "canvas-grid-lines", "canvas-grid-plus",
                                 "canvas-grid-cross"};
    for (int style = 0; style < 4; ++style) {
        this->Set("editor.grid.style", style);
        // The zoom of 2 gives the plus and cross marks their arms.
        this->document->SetZoom(style >= 2 ? 2.0f : 1.0f);
        const g2dtest::Scene scene = this->Render(
            names[style], [&](v::Graphics2D& g) { this->canvas->Draw(g); }, v::ColorRGBA(0, 0, 0, 1));
        ExpectMatchesReference(scene, names[style]);
        if (style < 2) {
            // A check of its own: the canvas's background outside the container.
            const g2dtest::Pixel outside = scene.At(1, 1);
            EXPECT_NEAR(outside.r, 0.1 * 255, 2);
            EXPECT_NEAR(outside.b, 0.1 * 255, 2);
        }
    }
}

TYPED_TEST(CanvasScene, RulersAndGuidesWithText) {
    v::Graphics2DResources& resources = v::Graphics2DResources::GetInstance();
    const int32_t mono = resources.OpenFontFile("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf");
    ASSERT_GE(mono, 0);
    this->settings.fonts.monospacedFont = mono;
    this->canvas->SetGestureForTesting(ZBCanvasGesture::MOVE, {0, 0}, {0, 0});
    const g2dtest::Scene scene = this->Render(
        "canvas-rulers-guides", [&](v::Graphics2D& g) { this->canvas->Draw(g); }, v::ColorRGBA(0, 0, 0, 1));
    // The ruler band's colour over the canvas's background at the top-left corner.
    const g2dtest::Pixel corner = scene.At(5, 5);
    EXPECT_NEAR(corner.r, 0.22 * 0.88 * 255 + 0.1 * 0.12 * 255, 3);
}

// The canvas's kept picture, drawn again only where controls changed, equals the canvas drawn
// straight every frame, pixel for pixel: at a zoom that leaves one control partly in view and one
// just outside, after a selection change, a changed value, a move out of view and into it, a
// restyle, a control hidden and a zoom; the changes that touch one control are drawn in parts. At
// each UI scale of kUIScales.
TYPED_TEST(CanvasScene, TheKeptPictureEqualsTheCanvasDrawnStraight) {
    for (const UIScale& k : kUIScales) {
        SCOPED_TRACE("UI scale " + std::to_string(k.scale));
        ZBDocument::Ptr document = this->ThreeBoxes();
        ZBControl::ChildList& boxes = const_cast<ZBControl::ChildList&>(document->GetRoot()->GetChildren());
        ZBControl::Ptr fader = ZBControlFactory::CreateControl(ZBControlType::FADER);
        fader->SetFrame(Rect(10, 20, 20, 60));
        document->GetRoot()->AddChild(fader);
        document->SetZoom(1.5f);
        ZBEditorControlSurfaceView::Ptr canvas = this->MakeCanvas(*document, k.scale, k.frame);
        ZBEditorControlSurfaceView::Ptr straight = this->MakeCanvas(*document, k.scale, k.frame);
        straight->SetPictureForTesting(false);
        ASSERT_EQ(straight->GetOrigin(), canvas->GetOrigin());
        const Rect visible = canvas->GetVisibleRect();
        // One box across the canvas's right edge, one just past its bottom edge.
        ZBControl::Ptr across = boxes[1];
        across->SetFrame(Rect(visible.x + visible.w - 15, 30, 40, 20));
        ZBControl::Ptr outside = boxes[2];
        outside->SetFrame(Rect(40, visible.y + visible.h + 1, 60, 20));

        const std::vector<PictureStep> steps = {
            {"the first frame", [] {}, 0, 1},
            {"a selection change", [&] { document->GetSelection().Add(boxes[0]); }, 0, 0},
            {"a value", [&] { fader->SetValue("x", 0.8f, ZBValueSource::TOUCH); }, 1, 0},
            {"a move out of view", [&] { fader->SetFrame(Rect(visible.x + visible.w + 5, 20, 20, 60)); }, 1,
             0},
            {"a move into view across the edge",
             [&] { outside->SetFrame(Rect(40, visible.y + visible.h - 10, 60, 20)); }, 1, 0},
            {"a restyle", [&] { boxes[0]->SetProperty("color", v::ColorRGBA(0.2f, 0.9f, 0.3f, 1)); }, 1, 0},
            {"hidden", [&] { across->SetProperty("visible", false); }, 1, 0},
            // Wholly left of the canvas, its smoothed edge half a pixel from it: the canvas drawn
            // whole leaves it out, and so does the part drawn where it was.
            {"a move to just before the canvas's left edge",
             [&] {
                 const float x = (-0.5f - canvas->GetOrigin().x) / 1.5f - 60.0f;
                 boxes[0]->SetFrame(Rect(x, 20, 60, 40));
             },
             1, 0},
            {"a zoom", [&] { document->SetZoom(1.0f); }, 0, 1},
            {"a value at the new zoom", [&] { fader->SetValue("x", 0.3f, ZBValueSource::TOUCH); }, 1, 0},
        };
        this->ExpectDrawnAsStraight(*canvas, *straight, steps);
        canvas = nullptr;
        straight = nullptr;
        document->Clear();
    }
}

// A drag draws the controls it moves, and those above them, over the kept picture, which holds
// what lies beneath: the picture is drawn again, in parts, only where it showed them at the first
// move, they are drawn over it as they join it at the release, and it is not drawn in between;
// every frame equals the canvas drawn straight, pixel for pixel, at every UI scale. For a group
// dragged and resized under two controls above it on one frame, a control beneath all others and
// beneath forty more (one part around them all), a control under too many others to draw every
// frame (the picture is drawn again where it was and is at every move), and a child of a group
// entered; and a group moved outside a drag damages the picture only where it was and is.
TYPED_TEST(CanvasScene, ADragDrawsOverThePictureAndEqualsTheCanvasDrawnStraight) {
    for (const UIScale& k : kUIScales) {
        SCOPED_TRACE("UI scale " + std::to_string(k.scale));
        ZBDocument::Ptr document = this->ThreeBoxes();
        ZBControl::Ptr root = document->GetRoot();
        document->GetSelection().Clear();
        ZBControl::Ptr group = ZBControlFactory::CreateControl(ZBControlType::GROUP);
        group->SetFrame(Rect(60, 10, 90, 80));
        group->SetProperty("background", true);
        group->SetProperty("color", v::ColorRGBA(0.3f, 0.8f, 0.9f, 1));
        ZBControl::Ptr inner = ZBControlFactory::CreateControl(ZBControlType::FADER);
        inner->SetFrame(Rect(10, 10, 20, 60));
        group->AddChild(inner);
        // Half outside the group, which cuts it at its edge.
        ZBControl::Ptr cut = ZBControlFactory::CreateControl(ZBControlType::BUTTON);
        cut->SetFrame(Rect(70, 50, 40, 40));
        group->AddChild(cut);
        root->AddChild(group);
        // Two controls above it on one frame, which leave the picture as one part.
        for (int i = 0; i < 2; ++i) {
            ZBControl::Ptr above = ZBControlFactory::CreateControl(ZBControlType::BUTTON);
            above->SetFrame(Rect(120, 60, 50, 40));
            root->AddChild(above);
        }

        ZBEditorControlSurfaceView::Ptr canvas = this->MakeCanvas(*document, k.scale, k.frame);
        ZBEditorControlSurfaceView::Ptr straight = this->MakeCanvas(*document, k.scale, k.frame);
        straight->SetPictureForTesting(false);
        // Both canvases take the same input, at the GUI's point of a container's point; the one
        // drawn straight finds each move made already.
        const auto send = [&](int phase, const glm::vec2& at) {
            const v::Pointer sample = editortest::CanvasSample(*canvas, phase, at);
            canvas->OnPointers({sample});
            straight->OnPointers({sample});
        };
        const auto drag = [&](const char* what, const glm::vec2& from, const glm::vec2& to) {
            const glm::vec2 middle = (from + to) * 0.5f;
            using S = std::pair<std::string, std::function<void()>>;
            return std::vector<S>{
                {std::string(what) + ": press", [=] { send(v::Pointer::DOWN, from); }},
                {std::string(what) + ": first move", [=] { send(v::Pointer::MOVE, middle); }},
                {std::string(what) + ": second move", [=] { send(v::Pointer::MOVE, to); }},
                {std::string(what) + ": release", [=] { send(v::Pointer::UP, to); }},
            };
        };
        std::vector<PictureStep> steps = {{"the first frame", [] {}, 0, 1}};
        // A drag's frames draw the picture: nothing at the press; at the first move, a part for
        // each distinct frame where the picture showed the controls that leave it (the moved one
        // and those above it); nothing while they move on; and at the release they are drawn over
        // it as they join it.
        const auto add = [&](const char* what, const glm::vec2& from, const glm::vec2& to, int leaving) {
            const PictureStep kinds[] = {{"press", {}, 0, 0, 0, 0},
                                         {"first move", {}, 1, 0, leaving, 0},
                                         {"second move", {}, 0, 0, 0, 0},
                                         {"release", {}, 0, 0, 0, 1}};
            int step = 0;
            for (const auto& [name, change] : drag(what, from, to)) {
                PictureStep made = kinds[step++];
                made.what = name;
                made.change = change;
                steps.push_back(made);
            }
        };
        // The group and the controls above it.
        add("the group", {70, 20}, {95, 40}, 2);
        // Its top-middle handle, where no other control lies.
        add("the group resized", {105, 10}, {105, 30}, 2);
        add("the control beneath all", {30, 30}, {50, 45}, 5);
        // More controls leave than parts are drawn: one part around them all.
        steps.push_back({"forty controls above all",
                         [&] {
                             for (int i = 0; i < 40; ++i) {
                                 ZBControl::Ptr box = ZBControlFactory::CreateControl(ZBControlType::BOX);
                                 box->SetFrame(Rect(20.0f + 4.0f * static_cast<float>(i), 50, 3, 3));
                                 root->AddChild(box);
                             }
                         },
                         0, 1});
        add("the control beneath forty", {30, 30}, {50, 45}, 1);
        steps.push_back({"a group of many controls above all",
                         [&] {
                             ZBControl::Ptr many = ZBControlFactory::CreateControl(ZBControlType::GROUP);
                             many->SetFrame(Rect(0, 0, 10, 10));
                             for (std::size_t i = 0; i < ZBEditorControlSurfaceView::kMostDrawnOver; ++i) {
                                 ZBControl::Ptr box = ZBControlFactory::CreateControl(ZBControlType::BOX);
                                 box->SetFrame(Rect(0, 0, 5, 5));
                                 many->AddChild(box);
                             }
                             root->AddChild(many);
                         },
                         0, 1});
        // Under too many to draw over the picture every frame: the picture is drawn again where it
        // was and is at every move, and at the release where the drag's frames go back to the press's.
        for (const auto& [name, change] : drag("the control beneath too many", {30, 30}, {50, 45}))
            steps.push_back(
                {name, change, name.ends_with("press") ? 0 : 1, 0, name.ends_with("press") ? 0 : 2});
        steps.push_back({"a group moved", [&] { group->SetFrame(Rect(50, 20, 90, 80)); }, 1, 0});
        steps.push_back({"the group entered",
                         [&] {
                             document->GetSelection().Clear();
                             document->SetCurrentContainer(group);
                         },
                         0, 1});
        add("a child of the group", {15, 20}, {35, 40}, 2);

        this->ExpectDrawnAsStraight(*canvas, *straight, steps);
        canvas = nullptr;
        straight = nullptr;
        document->Clear();
    }
}

// The kept picture looks for what changed among its controls only when a control changed since it
// was drawn: a frame after a change of the selection alone, or of nothing, walks none of them.
TYPED_TEST(CanvasScene, APictureWalksItsControlsOnlyAfterAControlChanged) {
    ZBControl::Ptr box = this->document->GetRoot()->GetChildren()[0];
    const ZBEditorCanvasPicture& picture = this->canvas->GetPicture();
    const struct Step {
        const char* what;
        std::function<void()> change;
        int walks;
    } steps[] = {
        {"the first frame", [] {}, 0},
        {"nothing", [] {}, 0},
        {"a selection change", [&] { this->document->GetSelection().Add(box); }, 0},
        {"a restyle", [&] { box->SetProperty("color", v::ColorRGBA(0.2f, 0.9f, 0.3f, 1)); }, 1},
        {"nothing after it", [] {}, 0},
        {"a move", [&] { box->SetFrame(Rect(25, 20, 60, 40)); }, 1},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        const std::uint64_t walks = picture.GetDamageWalks();
        this->Render("canvas-walks", [&](v::Graphics2D& g) { this->canvas->Draw(g); });
        EXPECT_EQ(picture.GetDamageWalks() - walks, static_cast<std::uint64_t>(step.walks));
    }
}

// The selection's outlines, drawn once for each distinct frame and only where they reach into the
// canvas, equal every listed control's outline drawn straight, pixel for pixel: controls stacked on
// one frame, one a unit wider than those, one listed twice, one across each edge of the canvas, one
// of no width on its left edge and one wholly outside it.
TYPED_TEST(CanvasScene, TheSelectionsOutlinesEqualEveryControlsOutlineDrawnStraight) {
    this->Set("editor.rulers", false);
    this->document->SetZoom(1.5f);
    this->canvas->UpdateLayout();
    const Rect visible = this->canvas->GetVisibleRect();
    const Rect frames[] = {{30, 30, 40, 20},
                           {30, 30, 40, 20},
                           {30, 30, 40, 20},
                           {30, 30, 41, 20},
                           {visible.x + visible.w - 10, 50, 30, 20},
                           {visible.x - 10, 60, 20, 30},
                           {60, visible.y - 5, 20, 15},
                           {70, visible.y + visible.h - 8, 20, 30},
                           {visible.x, 40, 0, 25},
                           {visible.x + visible.w + 40, 20, 20, 20}};
    ZBControl::ControlList listed;
    for (const Rect& frame : frames) {
        ZBControl::Ptr box(new ZBControl(ZBControlType::BOX, frame, v::ColorRGBA(0.3f, 0.6f, 0.1f, 1)));
        box->SetProperty("visible", true);
        box->SetProperty("frame", frame);
        this->document->GetRoot()->AddChild(box);
        listed.push_back(box);
    }
    listed.push_back(listed[3]);
    ZBSelection& selection = this->document->GetSelection();
    selection.Clear();
    selection.AddAll(listed);
    const glm::vec2 origin = this->canvas->GetOrigin();
    const float z = 1.5f;
    const auto scaled = [&](const Rect& r) {
        return Rect(origin.x + z * r.x, origin.y + z * r.y, z * r.w, z * r.h);
    };

    const g2dtest::Scene kept =
        this->Render("canvas-outlines", [&](v::Graphics2D& g) { this->canvas->DrawContent(g); });
    const Rect block = scaled(selection.GetFrame());
    selection.Clear();
    const g2dtest::Scene straight = this->Render("canvas-outlines-straight", [&](v::Graphics2D& g) {
        this->canvas->DrawContent(g);
        // Each control's outline, the block's, and the block's eight handles, as the canvas drew
        // them before it kept its outlines.
        for (const ZBControl::Ptr& control : listed)
            g.DrawRect(scaled(control->GetFrame()), 1.0f, kWhite);
        g.DrawRect(block, 1.0f, kWhite);
        const float left = block.x, top = block.y, right = block.x + block.w, bottom = block.y + block.h;
        const float midX = block.x + block.w / 2.0f, midY = block.y + block.h / 2.0f;
        const glm::vec2 handles[] = {{left, top},    {midX, top},     {right, top}, {left, bottom},
                                     {midX, bottom}, {right, bottom}, {left, midY}, {right, midY}};
        for (const glm::vec2& handle : handles) {
            g.FillCircle(handle, 4.0f, kBlack);
            g.DrawCircle(handle, 4.0f, 1.0f, kWhite);
        }
    });
    ExpectSamePixels(kept, straight);
}

// A canvas whose picture does not change asks for no further frame once drawn: for each kind of
// container, laid out and with its tab labels, as the program's idle editor draws it.
TYPED_TEST(CanvasScene, AnIdleCanvasAsksForNoFrame) {
    const auto pager = [](const Rect& frame) {
        ZBControl::Ptr made = ZBControlFactory::CreateControl(ZBControlType::PAGER);
        made->SetFrame(frame);
        made->SetProperty("tabbar", true);
        made->SetProperty("tabbarSize", 20);
        made->SetProperty("tabLabels", true);
        made->SetProperty("cornerRadius", 4.0f);
        return made;
    };
    const std::vector<std::pair<std::string, std::function<ZBControl::Ptr()>>> containers = {
        {"pager",
         [&] {
             return pager({10, 10, 180, 120});
         }},
        {"pager in a pager's page",
         [&] {
             ZBControl::Ptr outer = pager({10, 10, 180, 120});
             ZBControl::Ptr page = outer->GetChildren()[0];
             page->AddChild(pager({5, 5, 100, 80}));
             return outer;
         }},
        {"group", [] { return ZBControlFactory::CreateControl(ZBControlType::GROUP); }},
        {"grid", [] { return ZBControlFactory::CreateControl(ZBControlType::GRID); }},
    };
    v::RedrawSchedule& schedule = v::RedrawSchedule::Get();
    // The test's clock stands still: each frame is taken a second after the one before, so a frame
    // asked for within an animation step is due by the next.
    double now = v::GetMillis();
    for (const auto& [name, make] : containers) {
        this->document->GetSelection().Clear();
        this->document->GetRoot()->AddChild(make());
        // The first frames lay the container out; then every frame asked for is drawn until none is.
        int frames = 0;
        bool asked = true;
        while (asked && frames < 10) {
            now += 1000.0;
            while (schedule.TakeFrame(now)) {
            }
            this->Render("canvas-idle", [&](v::Graphics2D& g) { this->canvas->Draw(g); });
            ++frames;
            asked = schedule.IsDue(now + 1000.0);
        }
        EXPECT_FALSE(asked) << name << " still asks for a frame after " << frames;
        this->document->GetRoot()->RemoveChildAt(this->document->GetRoot()->GetChildren().size() - 1);
    }
}

} // namespace
