/*
 * Checks that v::NotificationHelper joins a queue of its own to one virtual method for each
 * standard notification type. A recorder overrides all of those methods to note a slot number, so
 * posting a notification and dispatching shows which method ran. Nothing runs at the time of
 * posting. A second helper, with no overrides, shows that the base methods do nothing and that the
 * queue releases what it was given, delivered or not.
 */
#include "v_settings/v_NotificationHelper.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Records the slot number of every handler method that runs.
class SlotRecorder : public v::NotificationHelper {
public:
    std::vector<int> slots;

    void OnAboutNotification(v::AboutNotification*) override { slots.push_back(1); }
    void OnPreferencesNotification(v::PreferencesNotification*) override { slots.push_back(2); }
    void OnNewNotification(v::NewNotification*) override { slots.push_back(3); }
    void OnUndoNotification(v::UndoNotification*) override { slots.push_back(4); }
    void OnRedoNotification(v::RedoNotification*) override { slots.push_back(5); }
    void OnSelectNotification(v::SelectNotification*) override { slots.push_back(6); }
    void OnSelectAllNotification(v::SelectAllNotification*) override { slots.push_back(7); }
    void OnDeleteNotification(v::DeleteNotification*) override { slots.push_back(8); }
    void OnHelpNotification(v::HelpNotification*) override { slots.push_back(9); }
    void OnFileNotification(v::FileNotification*) override { slots.push_back(10); }
    void OnClipboardNotification(v::ClipboardNotification*) override { slots.push_back(11); }
    void OnConfigNotification(v::ConfigNotification*) override { slots.push_back(12); }
    void OnQuitNotification(v::QuitNotification*) override { slots.push_back(13); }
    void OnContactNotification(v::ContactNotification*) override { slots.push_back(14); }
};

// Has no slot of its own and must arrive in slot 10, because handlers also take types derived from
// theirs.
struct MyFileNotification : v::FileNotification {
    MyFileNotification() : v::FileNotification(0, "x") {}
};
// Derives from the common base only, so none of the fourteen handlers accepts it.
struct Unrelated : v::Notification {};

TEST(NotificationHelperTest, EachStandardNotificationReachesOnlyItsSlot) {
    // The table holds functions, not objects, because the queue takes over the notification it is
    // given and releases it after delivery.
    const std::vector<std::pair<std::function<v::Notification*()>, int>> cases = {
        {[] { return new v::AboutNotification; }, 1},
        {[] { return new v::PreferencesNotification("midi"); }, 2},
        {[] { return new v::NewNotification; }, 3},
        {[] { return new v::UndoNotification; }, 4},
        {[] { return new v::RedoNotification; }, 5},
        {[] { return new v::SelectNotification; }, 6},
        {[] { return new v::SelectAllNotification; }, 7},
        {[] { return new v::DeleteNotification; }, 8},
        {[] { return new v::HelpNotification; }, 9},
        {[] { return new v::FileNotification(0, "a.sndr"); }, 10},
        {[] { return new MyFileNotification; }, 10},
        {[] { return new v::ClipboardNotification(0, "text"); }, 11},
        {[] { return new v::ConfigNotification("general.debug"); }, 12},
        {[] { return new v::QuitNotification(1); }, 13},
        {[] { return new v::ContactNotification("hi"); }, 14},
    };
    for (const auto& [make, slot] : cases) {
        // A new recorder for each row keeps slots of earlier rows out of the comparison.
        SlotRecorder helper;
        helper.GetNotificationQueue()->Post(make());
        helper.GetNotificationQueue()->Dispatch();
        // Comparing the whole list rejects a second slot as well as a wrong one.
        EXPECT_EQ(helper.slots, std::vector<int>{slot}) << "slot " << slot;
    }
}

TEST(NotificationHelperTest, FourteenHandlersAndUnrelatedTypesIgnored) {
    SlotRecorder helper;
    EXPECT_EQ(helper.GetNotificationQueue()->CountHandlers(), 14u);
    helper.GetNotificationQueue()->Post(new Unrelated);
    helper.GetNotificationQueue()->Dispatch();
    EXPECT_TRUE(helper.slots.empty());
}

TEST(NotificationHelperTest, BaseMethodsDoNothingAndDestructionReleasesUndelivered) {
    // Counts its own destruction through a pointer, so the count can still be read after the
    // object and the queue are gone.
    struct Tracked : v::UndoNotification {
        explicit Tracked(int* deaths) : deaths(deaths) {}
        ~Tracked() override { ++*deaths; }
        int* deaths;
    };
    int deaths = 0;
    {
        v::NotificationHelper helper;
        helper.GetNotificationQueue()->Post(new Tracked(&deaths));
        helper.GetNotificationQueue()->Dispatch();
        // One death right after the dispatch: the queue held the last reference and let it go once
        // the handler had returned.
        EXPECT_EQ(deaths, 1);
        // Left undelivered on purpose, so that only the end of the helper can release it.
        helper.GetNotificationQueue()->Post(new Tracked(&deaths));
    }
    EXPECT_EQ(deaths, 2);
}

} // namespace
