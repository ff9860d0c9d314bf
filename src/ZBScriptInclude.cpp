#include "ZBScriptInclude.h"
