#pragma once

// The tiny faces the 2D tests measure exactly, built by the tests' build step with fontTools
// (make_test_face.py): 2048 units per em, ascender 1900, descender -500, line gap 100, and every
// printing ASCII glyph a box of exactly 10 px advance at pixel size 20 (8 px at 16). One variant
// lacks '?'.

#include "BuildPaths.h"

#include <string>

namespace g2dtest {

inline std::string TestFacePath() {
    return std::string(buildpaths::TestFaces()) + "/g2d-test.ttf";
}
inline std::string TestFaceWithoutQuestionMarkPath() {
    return std::string(buildpaths::TestFaces()) + "/g2d-test-noq.ttf";
}

} // namespace g2dtest
