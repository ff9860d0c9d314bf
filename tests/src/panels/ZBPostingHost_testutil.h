#pragma once

// An editor host that keeps what the panels post instead of posting it, in order.

#include "editor/ZBEditorCommands_testutil.h"
#include "v_settings/v_Notification.h"

#include <typeinfo>
#include <vector>

namespace paneltest {

class PostingHost : public editortest::TestContext {
public:
    using TestContext::TestContext;
    void PostNotification(v::Notification* notification) override {
        posted.emplace_back(notification, false);
    }
    /// The kinds of the posted notifications, in order.
    std::vector<const std::type_info*> Kinds() const {
        std::vector<const std::type_info*> kinds;
        for (const auto& each : posted) {
            const v::Notification& notification = *each.get();
            kinds.push_back(&typeid(notification));
        }
        return kinds;
    }
    /// The last posted notification as T, or null.
    template <typename T>
    T* Last() {
        return posted.empty() ? nullptr : dynamic_cast<T*>(const_cast<v::Notification*>(posted.back().get()));
    }

    std::vector<v::RefPtr<v::Notification>> posted;
};

} // namespace paneltest
