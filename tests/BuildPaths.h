#pragma once

// Paths of the checkout and of the build that test and benchmark programs read at run time. A
// program defines the ones it uses, each in a file generated for it (sondrell_build_paths in
// cmake/Sondrell.cmake), never as a compile definition: every object then stays the same whichever
// path the checkout lies at, and the compiler cache serves a fresh clone at another path.

namespace buildpaths {
// The checkout (every test program).
const char* SourceDir();
// Where the program keeps the scenes its tests draw, as PNG files.
const char* SceneDir();
// The tiny faces the program's tests make for themselves.
const char* TestFaces();
// The program's faces where the font build leaves them, and the emoji face of the node packages.
const char* FontDir();
const char* EmojiFont();
// The program, and the bare program the idle program is measured beside.
const char* ProgramBinary();
const char* IdleFloorBinary();
// Where the program tests keep their captures of the screen, as PNG files.
const char* PlayCaptureDir();
// The scripted editor-network peer.
const char* EditorNetworkPeer();
} // namespace buildpaths
