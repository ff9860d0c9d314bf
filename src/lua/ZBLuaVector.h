#pragma once

struct lua_State;

/// Registers the vector types of scripts, Vec2, Vec3 and Vec4 (float components with the aliases
/// r g b a and s t p q), and math.clamp.
void BindGLM(lua_State* L);
