// Where this binary keeps the scenes its 2D tests render. The layer's tests are compiled once for
// two binaries (the vector and the scalar paths), and each keeps its scenes apart.
const char* G2DSceneDir() {
    return G2D_SCENE_DIR;
}
