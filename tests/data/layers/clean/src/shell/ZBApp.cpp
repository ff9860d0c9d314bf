#include "model/ZBThing.h"
