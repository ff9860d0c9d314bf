#include "model/ZBThing.h"

#include "shell/Zub.h"
