/*
 * Converts part sources to their names and back through one table, so both directions agree.
 */
#include "model/ZBMessagePartSource.h"

#include "v_base/v_EnumText.h"

namespace {

// A new Type needs a row here and a larger count; without its row it would be written as
// "CONSTANT".
const v::EnumText<ZBMessagePartSource::Type, 4> kPartSourceNames = {
    {{
        {ZBMessagePartSource::CONSTANT, "CONSTANT"},
        {ZBMessagePartSource::VALUE, "VALUE"},
        {ZBMessagePartSource::INDEX, "INDEX"},
        {ZBMessagePartSource::PROPERTY, "PROPERTY"},
    }},
    ZBMessagePartSource::CONSTANT,
    "CONSTANT",
};

} // namespace

std::string ZBMessagePartSource::ToString(int32_t source) {
    return kPartSourceNames.ToString(source);
}

ZBMessagePartSource::Type ZBMessagePartSource::FromString(const std::string& text) {
    return kPartSourceNames.FromString(text);
}
