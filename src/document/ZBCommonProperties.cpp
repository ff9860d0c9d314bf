/*
 * Works out which of a list of asked properties have the same value in every control of a
 * selection. AskKind keeps the list in name order and marks the last result stale. Read then walks
 * each control's property map and the list side by side, taking the first control's values as the
 * reference and dropping a property at the first control that differs. The type travels as a
 * number that ReadAs turns back into a C++ type, so one list holds all five types.
 */
#include "document/ZBCommonProperties.h"

#include <algorithm>
#include <type_traits>
#include <utility>

namespace {

// The cell's value as T where it converts, else the zero default; no cell is the zero default.
template <typename T>
T ConvertCell(const ZBTypedVar* cell) {
    T value = T();
    if constexpr (std::is_same_v<T, v::ColorRGBA>)
        value = v::ColorRGBA(0, 0, 0, 0);
    if (cell == nullptr)
        return value;
    // The getters' results are ignored: a failed conversion gives the zero default only as long as
    // the getter leaves value untouched.
    if constexpr (std::is_same_v<T, bool>)
        cell->GetBool(value);
    else if constexpr (std::is_same_v<T, int32_t>)
        cell->GetInt(value);
    else if constexpr (std::is_same_v<T, float>)
        cell->GetFloat(value);
    else if constexpr (std::is_same_v<T, std::string>)
        cell->GetString(value);
    else
        cell->GetColor(value);
    return value;
}

} // namespace

// The case numbers are the positions of the types in Value, which Get checks with a static_assert.
// The empty type_identity object carries only a type, which the callers' lambdas recover with
// decltype. Kind 4, the colour, is the default branch.
template <typename Read>
ZBCommonProperties::Value ZBCommonProperties::ReadAs(std::size_t kind, const Read& read) {
    switch (kind) {
    case KindOf<bool>():
        return read(std::type_identity<bool>());
    case KindOf<int32_t>():
        return read(std::type_identity<int32_t>());
    case KindOf<float>():
        return read(std::type_identity<float>());
    case KindOf<std::string>():
        return read(std::type_identity<std::string>());
    default:
        return read(std::type_identity<v::ColorRGBA>());
    }
}

ZBCommonProperties::Value ZBCommonProperties::ReadCell(const ZBTypedVar* cell, std::size_t kind) {
    return ReadAs(kind,
                  [cell](auto type) { return Value(ConvertCell<typename decltype(type)::type>(cell)); });
}

ZBCommonProperties::Value ZBCommonProperties::ReadByName(const ZBControl& control, const std::string& name,
                                                         std::size_t kind) {
    return ReadAs(kind, [&](auto type) {
        return Value(ZBSelection::ReadProperty<typename decltype(type)::type>(control, name));
    });
}

void ZBCommonProperties::AskKind(const std::string& name, std::size_t kind) {
    const auto before = [](const Asked& asked, const std::pair<const std::string&, std::size_t>& key) {
        return asked.name != key.first ? asked.name < key.first : asked.kind < key.second;
    };
    // The same name may stand once per kind: "a" asked as bool (0) and then as float (2) gives two
    // neighbouring entries, bool first.
    const auto place = std::lower_bound(mAsked.begin(), mAsked.end(),
                                        std::pair<const std::string&, std::size_t>(name, kind), before);
    if (place != mAsked.end() && place->name == name && place->kind == kind)
        return;
    // Only a new entry gets here, so asking again for a known one does not force another walk.
    // Until the next Read the new entry is not common and Get answers with the fallback.
    mReadStands = false;
    mAsked.insert(place, Asked{name, kind, name.find('.') == std::string::npos, false, Value()});
}

const ZBCommonProperties::Asked* ZBCommonProperties::Find(const std::string& name, std::size_t kind) const {
    for (const Asked& asked : mAsked)
        if (asked.kind == kind && asked.name == name)
            return &asked;
    return nullptr;
}

void ZBCommonProperties::Read(const ZBSelection& selection) {
    const std::uint64_t revision = ZBControl::GetLatestRevision();
    if (mReadStands && revision == mRevision && selection.GetControls() == mRead.GetControls())
        return;
    mReadStands = true;
    mRevision = revision;
    ++mWalks;
    mRead = selection;
    const ZBSelection::ControlList& controls = selection.GetControls();
    for (Asked& asked : mAsked)
        asked.common = !controls.empty();
    // The properties still common; the reading ends when none is.
    std::size_t open = controls.empty() ? 0 : mAsked.size();
    for (std::size_t i = 0; i < controls.size() && open > 0; ++i) {
        const ZBControl& control = *controls[i];
        const ZBControl::PropertyMap& properties = control.GetProperties();
        // The asked names come in the map's order, so one pass over the map finds every plain one.
        auto cell = properties.begin();
        // A property already found to differ is skipped without moving the cell; the loop for the
        // next plain name catches up.
        for (Asked& asked : mAsked) {
            if (!asked.common)
                continue;
            Value value;
            if (asked.plain) {
                int order = -1;
                // The cell stays on a match instead of stepping past it, because the next entry
                // may be the same name asked as another kind. At the end of the map order may
                // still be -1 or stale, hence the test for the end before it is used.
                while (cell != properties.end() && (order = cell->first.compare(asked.name)) < 0)
                    ++cell;
                value =
                    ReadCell(cell != properties.end() && order == 0 ? &cell->second : nullptr, asked.kind);
            } else {
                value = ReadByName(control, asked.name, asked.kind);
            }
            if (i == 0) {
                asked.first = std::move(value);
                continue;
            }
            // Both values were read with asked.kind, so they hold the same alternative and
            // std::get cannot throw.
            const bool same = std::visit(
                [&value](const auto& first) {
                    using T = std::decay_t<decltype(first)>;
                    return ZBSelection::SameValue(first, std::get<T>(value));
                },
                asked.first);
            if (!same) {
                asked.common = false;
                --open;
            }
        }
    }
}
