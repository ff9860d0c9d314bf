/*
 * Drives the shared GUI animator with a fake clock and checks the frames, completions and events
 * it produces. A test hands Animate a start, a duration and two frames, moves the clock by hand
 * and calls Update, which places the view for that moment. An animation can end in three ways: its
 * time is up, another one replaces it, or its view is destroyed. In each case the view lands on
 * the target and a completion, if there is one, runs once. The last test lets the application's
 * update loop make the calls instead.
 */
#include "TestSupport.h"

#include <v_app/v_App.h>
#include <v_gui/v_GUIAnimator.h>
#include <v_gui/v_GUILayout.h>
#include <v_gui/v_GUIView.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using v::GUIAnimator;
using v::GUIView;
using Rect = v::Rectangle<float>;

// A view that counts FrameChanged.
class Watched : public GUIView {
public:
    Watched() : GUIView({0, 0, 100, 10}, v::ColorRGBA(0.0f, 0.0f)) {
        FrameChanged.AddHandler(v::EventHandler<Watched, v::VoidEventArg>(this, &Watched::OnFrame));
    }
    // The base destructor ends a running animation and fires FrameChanged, after this part is gone.
    ~Watched() override {
        FrameChanged.RemoveHandler(v::EventHandler<Watched, v::VoidEventArg>(this, &Watched::OnFrame));
    }
    bool OnFrame(void*, v::VoidEventArg&) {
        ++frameChanges;
        return false;
    }
    int frameChanges = 0;
};

// Builds a linear animation, so the expected frames follow from simple proportions: at time t the
// view has covered (t - start) / duration of the way. Times are in the clock's milliseconds.
GUIAnimator::Animation Move(double start, double duration, const Rect& from, const Rect& to,
                            GUIAnimator::Completion completion) {
    GUIAnimator::Animation a;
    a.start = start;
    a.duration = duration;
    a.origin = from;
    a.target = to;
    a.easing = &GUIAnimator::Linear;
    a.completion = std::move(completion);
    return a;
}

class GUIAnimatorTest : public testing::Test {
protected:
    testsupport::FakeClock clock;
    // Get() returns the same object to every test, so an animation left running by one test would
    // still be there in the next.
    GUIAnimator& animator = GUIAnimator::Get();
};

TEST_F(GUIAnimatorTest, ProgressesWithTheClockAndEndsExactlyAtTheTarget) {
    v::RefPtr<Watched> view(new Watched());
    int done = 0;
    const Rect from{0, 0, 100, 10};
    const Rect to{100, 50, 300, 30};
    animator.Animate(view.get(), Move(1000, 300, from, to, [&] { ++done; }));
    struct Step {
        double now;
        Rect frame;
        int done;
    };
    // With start 1000 and duration 300, time 1150 is halfway: x = 50, w = 100 + 200 * 0.5 = 200.
    // At 1299 the share is 299 / 300, which gives x = 99.6667. The repeated 1150 and the late 1400
    // are there to show updates that move nothing.
    const Step steps[] = {
        {1000, {0, 0, 100, 10}, 0},
        {1150, {50, 25, 200, 20}, 0},
        {1150, {50, 25, 200, 20}, 0},
        {1299, {99.666664f, 49.833332f, 299.33334f, 29.933332f}, 0},
        {1300, to, 1},
        {1400, to, 1},
    };
    int changes = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.now);
        clock.SetMillis(s.now);
        const Rect before = view->GetFrame();
        animator.Update();
        // Counts the frames that really differ, here three (the first 1150, 1299 and 1300), to
        // compare with the events the view has fired.
        if (!(before == view->GetFrame()))
            ++changes;
        EXPECT_NEAR(view->GetFrame().x, s.frame.x, 1e-3);
        EXPECT_NEAR(view->GetFrame().y, s.frame.y, 1e-3);
        EXPECT_NEAR(view->GetFrame().w, s.frame.w, 1e-3);
        EXPECT_NEAR(view->GetFrame().h, s.frame.h, 1e-3);
        EXPECT_EQ(done, s.done);
    }
    // Exact on purpose, unlike the tolerance above: the end must be the target itself, without
    // rounding left over from the interpolation.
    EXPECT_EQ(view->GetFrame(), to);
    EXPECT_FALSE(animator.IsAnimating(view.get()));
    // A settled frame costs no event: only frames that changed fired.
    EXPECT_EQ(view->frameChanges, changes);
}

TEST_F(GUIAnimatorTest, ReplacementSnapsToTheFirstTargetAndStartsFromTheNewOrigin) {
    v::RefPtr<Watched> view(new Watched());
    std::vector<std::string> completions;
    animator.Animate(view.get(), Move(0, 100, {0, 0, 100, 10}, {100, 0, 100, 10},
                                      [&] { completions.push_back("first"); }));
    clock.SetMillis(50);
    animator.Update();
    EXPECT_EQ(view->GetFrame().x, 50.0f);
    // Replacing ends the first animation inside this call: the view jumps from x 50 to the first
    // target and "first" completes. The new origin shows only at the next Update, so the frame is
    // still {100, 0, 100, 10} right afterwards.
    animator.Animate(view.get(), Move(50, 100, {0, 200, 100, 10}, {0, 300, 100, 10},
                                      [&] { completions.push_back("second"); }));
    EXPECT_EQ(view->GetFrame(), Rect(100, 0, 100, 10));
    EXPECT_EQ(completions, (std::vector<std::string>{"first"}));
    clock.SetMillis(100);
    animator.Update();
    // Half of the second animation, (100 - 50) / 100, puts y at 200 + 100 * 0.5 = 250.
    EXPECT_EQ(view->GetFrame(), Rect(0, 250, 100, 10));
    clock.SetMillis(150);
    animator.Update();
    EXPECT_EQ(completions, (std::vector<std::string>{"first", "second"}));
}

TEST_F(GUIAnimatorTest, CompletionMayStartAnotherAnimationOnTheSameView) {
    v::RefPtr<Watched> view(new Watched());
    int second = 0;
    animator.Animate(view.get(), Move(0, 100, {0, 0, 100, 10}, {10, 0, 100, 10}, [&] {
                         // Runs from within Update, while the first animation is being finished.
                         // The animation added here must survive that clean-up, and it waits for a
                         // later Update before it moves the view.
                         animator.Animate(view.get(), Move(100, 100, {10, 0, 100, 10}, {20, 0, 100, 10},
                                                           [&] { ++second; }));
                     }));
    clock.SetMillis(100);
    animator.Update();
    EXPECT_TRUE(animator.IsAnimating(view.get()));
    EXPECT_EQ(view->GetFrame(), Rect(10, 0, 100, 10));
    clock.SetMillis(150);
    animator.Update();
    EXPECT_EQ(view->GetFrame(), Rect(15, 0, 100, 10));
    clock.SetMillis(200);
    animator.Update();
    EXPECT_EQ(second, 1);
    EXPECT_FALSE(animator.IsAnimating(view.get()));
}

TEST_F(GUIAnimatorTest, ViewDestroyedMidAnimationEndsItOnce) {
    int done = 0;
    Rect seen;
    v::RefPtr<GUIView> parent(new GUIView());
    auto* view = new Watched();
    parent->AddView(view);
    animator.Animate(view, Move(0, 100, {0, 0, 100, 10}, {40, 0, 100, 10}, [&] {
                         ++done;
                         // The frame is copied here because the view is already being destroyed
                         // and cannot be asked afterwards.
                         seen = view->GetFrame();
                     }));
    clock.SetMillis(50);
    animator.Update();
    parent->GetLayout()->Update(*parent);
    // Leaves the parent with the last reference, so that removing the children is what destroys
    // the view.
    view->Release();
    parent->RemoveAllViews(); // destroys the view
    EXPECT_EQ(done, 1);
    EXPECT_EQ(seen, Rect(40, 0, 100, 10));
    EXPECT_EQ(animator.GetCount(), 0u);
    clock.SetMillis(200);
    animator.Update();
    EXPECT_EQ(done, 1);
}

TEST_F(GUIAnimatorTest, DurationsThatCannotProgressEndAtTheNextUpdate) {
    // None of these gives a usable share of the way: zero elapsed over zero is not a number, and
    // an infinite duration would stay at its origin for good. The view must still reach its
    // target, but in Update and not already inside Animate.
    for (double duration : {0.0, -5.0, std::nan(""), HUGE_VAL}) {
        SCOPED_TRACE(duration);
        v::RefPtr<Watched> view(new Watched());
        int done = 0;
        clock.SetMillis(10);
        animator.Animate(view.get(), Move(10, duration, {0, 0, 100, 10}, {7, 8, 9, 10}, [&] { ++done; }));
        EXPECT_EQ(done, 0);
        animator.Update();
        EXPECT_EQ(view->GetFrame(), Rect(7, 8, 9, 10));
        EXPECT_EQ(done, 1);
        EXPECT_FALSE(animator.IsAnimating(view.get()));
    }
}

TEST_F(GUIAnimatorTest, EmptyCompletionsAreSkippedOnEveryPath) {
    v::RefPtr<Watched> view(new Watched());
    animator.Animate(view.get(), Move(0, 100, {0, 0, 100, 10}, {1, 0, 100, 10}, nullptr));
    animator.Animate(view.get(), Move(0, 100, {0, 0, 100, 10}, {2, 0, 100, 10}, nullptr)); // replacement
    EXPECT_EQ(view->GetFrame(), Rect(1, 0, 100, 10));
    clock.SetMillis(100);
    animator.Update(); // the end
    EXPECT_EQ(view->GetFrame(), Rect(2, 0, 100, 10));
    auto* dying = new Watched();
    animator.Animate(dying, Move(100, 100, {0, 0, 100, 10}, {3, 0, 100, 10}, nullptr));
    // This was the only reference, so the view dies in the middle of its animation.
    dying->Release(); // destruction
    EXPECT_EQ(animator.GetCount(), 0u);
}

// The animator runs as one of the application's updateables once it has been asked for.
class GUIAnimatorApp : public testsupport::UserFolderTest {};

TEST_F(GUIAnimatorApp, TheMainLoopRunsTheAnimator) {
    if (std::getenv("DISPLAY") == nullptr) {
        GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    }
    testsupport::FakeClock clock;
    v::App app;
    GUIAnimator& animator = GUIAnimator::Get();
    EXPECT_EQ(&GUIAnimator::Get(), &animator);
    v::RefPtr<Watched> view(new Watched());
    int done = 0;
    animator.Animate(view.get(), Move(0, 100, {0, 0, 100, 10}, {50, 0, 100, 10}, [&] { ++done; }));
    clock.SetMillis(50);
    // The clock and the argument carry the same time, and Update is not called by the test: the
    // frame can only move if the app runs the animator.
    app.RunUpdateables(50);
    EXPECT_EQ(view->GetFrame(), Rect(25, 0, 100, 10));
    clock.SetMillis(100);
    app.RunUpdateables(100);
    EXPECT_EQ(done, 1);
    app.RemoveUpdateable(&animator);
}

} // namespace
