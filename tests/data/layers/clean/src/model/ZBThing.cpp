#include "model/ZBThing.h"

#include "lua/ZBLua.h"
#include "v/v_File.h"
