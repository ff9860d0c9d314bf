#pragma once

// The GAMEPAD page of the connections dialog: one row per gamepad connection, each editing a
// working copy of its description (enabled and the gamepad slot it listens to). The controller
// menu lists the four slots with the names of the controllers plugged in; it follows the
// connection set's change event, also while the dialog is closed. Without a gamepad manager, or
// when gamepads were switched on after the set was made (the set then has no slot adapters), the
// menu is empty. The rows show no status colour. Main thread only.

#include "connections/ZBConnections.h"
#include "views/connections/ZBConnectionRow.h"

#include <array>
#include <cstdint>

namespace v {
class GUIButton;
class GamePads;
class GUITextField;
} // namespace v

/// One gamepad connection.
class ZBGamePadConnectionView : public ZBConnectionRow {
public:
    using Ptr = v::RefPtr<ZBGamePadConnectionView>;

    /// The rows ask the manager for the controllers' names; null: every slot reads "Empty".
    ZBGamePadConnectionView(std::size_t index, const v::GamePads* const* manager);
    ~ZBGamePadConnectionView() override;

    const ZBGamePadConnectionDescription& GetConnection() const { return mConnection; }
    void SetConnection(const ZBGamePadConnectionDescription& connection);
    /// The slot the row takes; the clear button keeps the last one, unused, until another is taken.
    int32_t GetSlotNumber() const { return mSlotNumber; }
    /// Takes the slot (0..3), enabled untouched.
    void AssignSlot(int32_t slot);
    void Update();

    v::GUITextField* GetControllerField() const { return mControllerField; }
    v::GUIButton* GetClearButton() const { return mClearButton; }
    v::GUIButton* GetBrowseButton() const { return mBrowseButton; }

private:
    bool OnChanged(void* sender, v::VoidEventArg& arg);
    bool OnClear(void* sender, bool& pressed);

    const v::GamePads* const* mManager;
    ZBGamePadConnectionDescription mConnection;
    int32_t mSlotNumber = 0;
    v::GUIPart<v::GUITextField> mControllerField;
    v::GUIPart<v::GUIButton> mClearButton;
    v::GUIPart<v::GUIButton> mBrowseButton;
    v::Subscriptions mSubscriptions;
};

class ZBConnectionsGamePadView : public v::GUIView {
public:
    using Ptr = v::RefPtr<ZBConnectionsGamePadView>;

    static constexpr std::size_t kRowCount = ZBConnections::kGamePadCount;

    explicit ZBConnectionsGamePadView(ZBConnections& connections);
    ~ZBConnectionsGamePadView() override;

    void SetConnections(const ZBConnections::GamePadList& connections);
    /// Always four descriptions, in row order.
    ZBConnections::GamePadList GetConnections() const;

    ZBGamePadConnectionView* GetRow(std::size_t index) const {
        return index < kRowCount ? mRows[index] : nullptr;
    }
    v::GUIMenu* GetControllerMenu() const { return const_cast<v::GUIMenu*>(mMenu.get()); }
    /// The menu anew from the set's slot adapters, and every row shown again.
    bool RebuildControllerMenu(void* sender, v::VoidEventArg& arg);

private:
    bool OnBrowse(void* sender, bool& pressed);
    bool OnControllerChosen(void* sender, v::VoidEventArg& arg);

    ZBConnections& mConnections;
    /// The manager as last asked; the rows read it.
    const v::GamePads* mManager = nullptr;
    v::GUIMenu::Ptr mMenu;
    std::array<ZBGamePadConnectionView*, kRowCount> mRows{};
    std::size_t mCurrentRow = 0;
    /// The rows', the menu's and the connection set's events.
    v::Subscriptions mSubscriptions;
};
