#include "v_base/v_LineIntersection.h"

namespace v {

namespace {

constexpr float kTolerance = 1e-6f;

// NaN never counts as zero: both comparisons are false for it.
bool IsZero(float q) {
    return q + kTolerance >= 0.0f && q - kTolerance <= 0.0f;
}

struct Terms {
    glm::vec2 d01;
    float d;
    float na;
    float nb;
    glm::vec2 mid;
};

Terms ComputeTerms(const glm::vec2& p0, const glm::vec2& p1, const glm::vec2& p2, const glm::vec2& p3) {
    Terms t;
    t.d01 = p1 - p0;
    const glm::vec2 d23 = p3 - p2;
    t.d = t.d01.x * d23.y - t.d01.y * d23.x;
    t.na = (p0.y - p2.y) * d23.x - (p0.x - p2.x) * d23.y;
    t.nb = (p0.y - p2.y) * t.d01.x - (p0.x - p2.x) * t.d01.y;
    t.mid = glm::vec2((p1.x + p0.x) * 0.5f, (p1.y + p0.y) * 0.5f);
    return t;
}

// Lines without a single crossing point (t.d is zero): the answer is the first segment's middle,
// true where both lie on one line, false where they are parallel.
bool Collinear(const Terms& t, glm::vec2& out) {
    out = t.mid;
    return IsZero(t.na) && IsZero(t.nb);
}

} // namespace

bool IntersectLines(const glm::vec2& p0, const glm::vec2& p1, const glm::vec2& p2, const glm::vec2& p3,
                    glm::vec2& out) {
    const Terms t = ComputeTerms(p0, p1, p2, p3);
    if (IsZero(t.d)) {
        return Collinear(t, out);
    }
    const float a = t.na / t.d;
    out = glm::vec2(t.d01.x * a + p0.x, (p1.y - p0.y) * a + p0.y);
    return true;
}

bool IntersectSegments(const glm::vec2& p0, const glm::vec2& p1, const glm::vec2& p2, const glm::vec2& p3,
                       glm::vec2& out) {
    const Terms t = ComputeTerms(p0, p1, p2, p3);
    if (IsZero(t.d)) {
        return Collinear(t, out);
    }
    const float a = t.na / t.d;
    if (a < 0.0f || a > 1.0f) {
        out = glm::vec2(0.0f, 0.0f);
        return false;
    }
    const float b = t.nb / t.d;
    if (b < 0.0f || b > 1.0f) {
        out = glm::vec2(0.0f, 0.0f);
        return false;
    }
    out = glm::vec2(t.d01.x * a + p0.x, (p1.y - p0.y) * a + p0.y);
    return true;
}

} // namespace v
