#include "document/ZBScriptInclude.h"
