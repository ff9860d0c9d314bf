#pragma once

// Moves and resizes views smoothly: each animation changes its view's frame a little on every
// main-loop turn until the target is reached, then runs its completion. One animator per process,
// run by the application's main loop; a view has at most one animation and a new one replaces it.
// The clock is v::GetMillis. Main thread only.

#include "v_app/v_Updateable.h"
#include "v_base/v_Rectangle.h"

#include <cstdint>
#include <functional>
#include <unordered_map>

namespace v {

class GUIView;

class GUIAnimator : public Updateable {
public:
    /// The value of one frame component at progress t between from and to.
    using Easing = std::function<float(float from, float to, float t)>;
    using Completion = std::function<void()>;

    struct Animation {
        /// Milliseconds of v::GetMillis when the animation began.
        double start = 0.0;
        /// Milliseconds; 0 or less (or not finite) ends the animation at the next update.
        double duration = 0.0;
        Rectangle<float> target;
        Rectangle<float> origin;
        Easing easing;
        /// Run once when the animation ends or is cut short; an empty one is skipped.
        Completion completion;
    };

    /// (1 - t) x from + t x to.
    static float Linear(float from, float to, float t) { return (1.0f - t) * from + t * to; }

    /// The animator, made on the first call and registered with the application (once).
    static GUIAnimator& Get();
    /// Ends the animation of a view being destroyed: the view goes to the target and the
    /// completion runs. Nothing when the view has none (or no animator exists).
    static void FinishAnimation(GUIView* view);

    /// Starts the animation of a view; one that is running is first ended at its target and its
    /// completion run.
    void Animate(GUIView* view, const Animation& animation);
    /// Advances every animation to the current time; finished ones reach their targets and their
    /// completions run after the map is updated, so they may start new animations.
    void Update() override;
    /// Every turn while an animation runs; never without one.
    double GetNextDue(double now) const override { return mAnimations.empty() ? kNever : now; }

    bool IsAnimating(const GUIView* view) const { return mAnimations.count(const_cast<GUIView*>(view)) != 0; }
    std::size_t GetCount() const { return mAnimations.size(); }

private:
    GUIAnimator() = default;

    /// A stored animation with the number it was started under.
    struct Entry {
        Animation animation;
        uint64_t serial = 0;
    };

    std::unordered_map<GUIView*, Entry> mAnimations;
    uint64_t mSerial = 0;
};

} // namespace v
