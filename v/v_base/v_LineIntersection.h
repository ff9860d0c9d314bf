#pragma once

#include <glm/vec2.hpp>

namespace v {

/// Intersection of the infinite line through p0 and p1 with the one through p2 and p3.
/// Coinciding lines give the midpoint of p0 and p1 and true; parallel lines the same
/// midpoint and false. A quantity within 1e-6 of zero counts as zero. out is always set.
bool IntersectLines(const glm::vec2& p0, const glm::vec2& p1, const glm::vec2& p2, const glm::vec2& p3,
                    glm::vec2& out);

/// Intersection of the segments p0-p1 and p2-p3; an end lying on the other segment counts.
/// Coinciding and parallel input is answered as by IntersectLines; segments that miss
/// each other give (0, 0) and false.
bool IntersectSegments(const glm::vec2& p0, const glm::vec2& p1, const glm::vec2& p2, const glm::vec2& p3,
                       glm::vec2& out);

} // namespace v
