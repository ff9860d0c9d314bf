/*
 * Keeps one entry per animated view in a map and moves the views from Update. Animate stores an
 * entry under a fresh serial number, and Update uses view and serial together to tell whether an
 * entry is still the one it set out to advance. Entries leave the map before their completions
 * run, whether they finish in Update, are replaced in Animate or are ended by FinishAnimation.
 */
#include "v_gui/v_GUIAnimator.h"

#include "v_app/v_App.h"
#include "v_base/v_Time.h"
#include "v_display/v_Redraw.h"
#include "v_gui/v_GUIView.h"

#include <cmath>
#include <utility>
#include <vector>

namespace v {

namespace {

// Set when Get first builds the animator, so FinishAnimation can tell that none exists without
// creating one.
GUIAnimator* gAnimator = nullptr;

void RunCompletion(const GUIAnimator::Completion& completion) {
    if (completion)
        completion();
}

} // namespace

GUIAnimator& GUIAnimator::Get() {
    static GUIAnimator* const animator = [] {
        gAnimator = new GUIAnimator();
        return gAnimator;
    }();
    // Done on each call and not just the first, so an App that appears after the animator was made
    // still gets it.
    if (App* app = App::GetInstance())
        app->AddUpdateable(animator);
    return *animator;
}

void GUIAnimator::FinishAnimation(GUIView* view) {
    if (gAnimator == nullptr)
        return;
    auto& animations = gAnimator->mAnimations;
    const auto found = animations.find(view);
    if (found == animations.end())
        return;
    // Moved out because the erase destroys the stored entry. Erasing before the completion runs
    // means an animation it starts on the same view is not the one removed here.
    const Entry ended = std::move(found->second);
    animations.erase(found);
    view->ChangeFrame(ended.animation.target);
    RunCompletion(ended.animation.completion);
}

void GUIAnimator::Animate(GUIView* view, const Animation& animation) {
    if (view == nullptr)
        return;
    const auto found = mAnimations.find(view);
    if (found != mAnimations.end()) {
        const Entry replaced = std::move(found->second);
        mAnimations.erase(found);
        view->SetFrame(replaced.animation.target);
        RunCompletion(replaced.animation.completion);
    }
    // The serial grows with each start, so a restarted animation on the same view differs from the
    // one Update noted.
    mAnimations[view] = Entry{animation, ++mSerial};
}

void GUIAnimator::Update() {
    const double now = GetMillis();
    // Moving views change the picture on every turn until they arrive.
    if (!mAnimations.empty())
        RequestRedraw();
    // Frame handlers may start or end animations, so the walk goes over a copy of the keys and
    // an animation is removed only when it is still the one that finished.
    std::vector<std::pair<GUIView*, uint64_t>> running;
    running.reserve(mAnimations.size());
    for (const auto& [view, entry] : mAnimations)
        running.emplace_back(view, entry.serial);
    std::vector<std::pair<GUIView*, uint64_t>> finished;
    std::vector<Completion> completions;
    for (const auto& [view, serial] : running) {
        const auto found = mAnimations.find(view);
        if (found == mAnimations.end() || found->second.serial != serial)
            continue;
        const Animation& animation = found->second.animation;
        double progress = 1.0;
        // With start 1000, duration 200 and now 1050 progress is 0.25, and a linear move of x from
        // 10 to 50 stands at 20. A duration that fails this test keeps progress at 1 and avoids
        // the division.
        if (animation.duration > 0.0 && std::isfinite(animation.duration))
            progress = (now - animation.start) / animation.duration;
        // Written as a negation so that a NaN progress also counts as finished.
        if (!(progress < 1.0)) {
            // Copied out of the entry, because a frame handler may erase it while SetFrame runs.
            const Rectangle<float> target = animation.target;
            completions.push_back(animation.completion);
            finished.emplace_back(view, serial);
            view->SetFrame(target);
            continue;
        }
        const auto t = static_cast<float>(progress);
        const Rectangle<float> from = animation.origin;
        const Rectangle<float> to = animation.target;
        const Easing ease = animation.easing ? animation.easing : Easing(&GUIAnimator::Linear);
        view->ChangeFrame(
            {ease(from.x, to.x, t), ease(from.y, to.y, t), ease(from.w, to.w, t), ease(from.h, to.h, t)});
    }
    for (const auto& [view, serial] : finished) {
        const auto found = mAnimations.find(view);
        if (found != mAnimations.end() && found->second.serial == serial)
            mAnimations.erase(found);
    }
    for (const Completion& completion : completions)
        RunCompletion(completion);
}

} // namespace v
