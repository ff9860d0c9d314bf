#pragma once

#include "document/ZBSelection.h"
#include "v_base/v_Color.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

/// The common values of a fixed set of properties over the controls of a selection, read in one
/// walk of each control's property map. The side panel shows some 25 properties of every selected
/// control after each change of the selection; read one by one (ZBSelection::GetCommonProperty)
/// that is a search of the control's property names per property and control, which was most of
/// the panel's time after a selection of all at 10,000 controls.
///
/// Each property is asked once with the type it is read as, then every Read answers all of them:
/// Get gives what the selection's GetCommonProperty gave at the time of that Read. A property read
/// as a type it was not asked for is read by name then, over the controls of that Read, which the
/// reader keeps until the next one.
///
/// Sections of the panel that show the same controls share one reader: a Read of the controls of
/// the last one, with nothing asked since and no control changed since (no new revision,
/// ZBControl::GetLatestRevision), answers from that one without a walk. Main thread only.
class ZBCommonProperties {
public:
    /// Asks for the property read as T: bool, int32_t, float, std::string or v::ColorRGBA. A name
    /// asked again as the same type is read once.
    template <typename T>
    void Ask(const std::string& name) {
        AskKind(name, KindOf<T>());
    }
    /// Reads every asked property over the selection's controls, unless the last Read stands.
    void Read(const ZBSelection& selection);
    /// How often Read walked the controls, for tests.
    std::uint64_t GetWalks() const { return mWalks; }
    /// The value every control of the last Read had, else the fallback (also when none was listed),
    /// as ZBSelection::GetCommonProperty.
    template <typename T>
    T Get(const std::string& name, const T& fallback) const {
        static_assert(std::is_same_v<std::variant_alternative_t<KindOf<T>(), Value>, T>);
        const Asked* asked = Find(name, KindOf<T>());
        if (asked == nullptr)
            return mRead.GetCommonProperty<T>(name, fallback);
        return asked->common ? std::get<T>(asked->first) : fallback;
    }

private:
    using Value = std::variant<bool, int32_t, float, std::string, v::ColorRGBA>;
    template <typename T>
    static constexpr std::size_t KindOf() {
        static_assert(std::is_same_v<T, bool> || std::is_same_v<T, int32_t> || std::is_same_v<T, float> ||
                          std::is_same_v<T, std::string> || std::is_same_v<T, v::ColorRGBA>,
                      "a property is read as bool, int32_t, float, std::string or v::ColorRGBA");
        if constexpr (std::is_same_v<T, bool>)
            return 0;
        else if constexpr (std::is_same_v<T, int32_t>)
            return 1;
        else if constexpr (std::is_same_v<T, float>)
            return 2;
        else if constexpr (std::is_same_v<T, std::string>)
            return 3;
        else
            return 4;
    }
    struct Asked {
        std::string name;
        std::size_t kind;
        /// A name without a path, read from the control's own map; others are read by name.
        bool plain;
        bool common = false;
        /// The first control's value.
        Value first;
    };
    void AskKind(const std::string& name, std::size_t kind);
    /// What read(std::type_identity<T>()) gives for the kind's type T.
    template <typename Read>
    static Value ReadAs(std::size_t kind, const Read& read);
    /// The cell read as the kind, as ZBSelection::ReadProperty reads a property (null: no cell).
    static Value ReadCell(const ZBTypedVar* cell, std::size_t kind);
    /// The property read by name as the kind, paths resolved.
    static Value ReadByName(const ZBControl& control, const std::string& name, std::size_t kind);
    const Asked* Find(const std::string& name, std::size_t kind) const;

    /// Ordered by name as the property maps are, then by kind.
    std::vector<Asked> mAsked;
    ZBSelection mRead;
    /// Whether the last Read stands for its controls: nothing was asked since, and no control took
    /// a revision after mRevision.
    bool mReadStands = false;
    std::uint64_t mRevision = 0;
    std::uint64_t mWalks = 0;
};
