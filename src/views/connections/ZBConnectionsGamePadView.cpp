/*
 * A gamepad row keeps a working copy with an enabled flag and an optional slot, and shows the name
 * that the description works out from the slot and the manager. The rows hold the address of the
 * page's manager pointer, so they see a newly fetched manager without being told. A browse press
 * stores the row's index and opens the shared menu, and the position of the chosen item is the
 * slot given to that row. The connection set's change event runs RebuildControllerMenu, which
 * fetches the manager again and refills the menu.
 */
#include "views/connections/ZBConnectionsGamePadView.h"

#include "connections/ZBConnectionsHost.h"
#include "v_gamepad/v_GamePad.h"
#include "v_gui/text/v_GUITextField.h"
#include "v_gui/v_GUIButton.h"
#include "v_gui/v_GUICheckbox.h"
#include "v_gui/v_GUILabel.h"
#include "v_gui/v_GUILayout.h"
#include "v_gui/v_GUIStandardIcon.h"

#include <string>

namespace {

// Side of the square clear button. Its margin is computed from this too, so both change together.
constexpr float kClearSize = 23.0f;

} // namespace

// --- Row

ZBGamePadConnectionView::ZBGamePadConnectionView(std::size_t index, const v::GamePads* const* manager)
    : ZBConnectionRow(index, false), mManager(manager) {
    v::GUIView* line = AddLine("host");
    AddLineLabel(*line, "Controller:");
    mControllerField = AddField(*line, 0.0f);
    // Display only: the field shows the slot, the menu changes it.
    mControllerField->SetEditable(false);
    mControllerField->SetEnabled(false);

    mClearButton = &line->Add<v::GUIButton>();
    mClearButton->SetName("clear");
    mClearButton->GetLabel()->SetText("");
    mClearButton->SetFlag(v::GUIViewFlag::SHADING, false);
    mClearButton->SetBackgroundOff(v::ColorRGBA(0.25f, 0.25f, 0.25f, 1.0f));
    mClearButton->UpdateColors();
    mClearButton->SetSizing(v::GUISizing::FIXED, v::GUISizing::FIXED, 1.0f, 1.0f);
    mClearButton->SetSize(kClearSize, kClearSize);
    // The negative margin is the button's size and 10 more: -(10 + 23) = -33.
    mClearButton->SetMargins(0.0f, 0.0f, -(10.0f + kClearSize), 0.0f);
    mClearButton->SetLayout(new v::GUILayoutStack());
    auto& cross = mClearButton->Add<v::GUIStandardIcon>(v::GUIStandardIcon::CROSS);
    cross.SetSizing(v::GUISizing::FIXED, v::GUISizing::FIXED, 1.0f, 1.0f);
    cross.SetSize(5.0f, 5.0f);
    cross.SetMargins(3.0f, 3.0f, 3.0f, 3.0f);
    cross.SetAlignment(v::GUIAlign::CENTER, v::GUIAlign::CENTER);
    // Alpha is zero, so the button's own background shows around the cross.
    cross.SetBackgroundColor(v::ColorRGBA(0.0f, 0.0f, 0.0f, 0.0f));

    mBrowseButton = AddBrowseButton(*line, "browse");
    // The browse button is missing from this list because the page connects it and owns the menu
    // it opens.
    mSubscriptions =
        v::Subscriptions(GetCheckbox()->Changed.Connect(this, &ZBGamePadConnectionView::OnChanged),
                         mControllerField->TextChanged.Connect(this, &ZBGamePadConnectionView::OnChanged),
                         mClearButton->Pressed.Connect(this, &ZBGamePadConnectionView::OnClear));
    Update();
}

ZBGamePadConnectionView::~ZBGamePadConnectionView() = default;

void ZBGamePadConnectionView::SetConnection(const ZBGamePadConnectionDescription& connection) {
    mConnection = connection;
    // A description without a slot leaves the previous number in place, since there is nothing to
    // copy.
    if (mConnection.slot.has_value())
        mSlotNumber = *mConnection.slot;
    Update();
}

void ZBGamePadConnectionView::AssignSlot(int32_t slot) {
    // The number and the optional slot are set together but cleared apart: after AssignSlot(2) and
    // a press on clear, GetSlotNumber still gives 2 while the description has no slot.
    mSlotNumber = slot;
    mConnection.slot = slot;
    Update();
}

void ZBGamePadConnectionView::Update() {
    GetCheckbox()->SetChecked(mConnection.enabled);
    // Two levels can be null: the address given to the constructor and the manager it leads to.
    // Either way GetName receives null. The pointer is read anew at each update, so a replaced
    // manager takes effect here.
    mControllerField->SetText(mConnection.GetName(mManager != nullptr ? *mManager : nullptr));
    mClearButton->SetVisible(mConnection.slot.has_value());
}

bool ZBGamePadConnectionView::OnChanged(void* sender, v::VoidEventArg& /*arg*/) {
    // A text change falls through to Update, which restores the derived name; the slot is never
    // read from the text.
    if (sender == GetCheckbox())
        mConnection.enabled = GetCheckbox()->IsChecked();
    Update();
    return true;
}

bool ZBGamePadConnectionView::OnClear(void* sender, bool& /*pressed*/) {
    // The press and the release alike; the second changes nothing.
    if (sender == mClearButton.Get())
        mConnection.slot.reset();
    Update();
    return true;
}

// --- Page

ZBConnectionsGamePadView::ZBConnectionsGamePadView(ZBConnections& connections) : mConnections(connections) {
    ZBConnectionsPage::SetUp(*this);

    // Fetched before the rows are made, because their constructor and SetConnection already read
    // it through the address passed below.
    mManager = mConnections.GetHost().GetGamePads(false);
    const ZBConnections::GamePadList& list = mConnections.GetGamePadConnections();
    for (std::size_t i = 0; i < list.size() && i < kRowCount; ++i) {
        auto& row = Add<ZBGamePadConnectionView>(i, &mManager);
        mSubscriptions += row.GetBrowseButton()->Pressed.Connect(this, &ZBConnectionsGamePadView::OnBrowse);
        row.SetConnection(list[i]);
        mRows[i] = &row;
    }
    mSubscriptions += mConnections.mChanged.Connect(this, &ZBConnectionsGamePadView::RebuildControllerMenu);
    mMenu = v::GUIMenu::Ptr(new v::GUIMenu(), false);
    mSubscriptions += mMenu->ItemSelected.Connect(this, &ZBConnectionsGamePadView::OnControllerChosen);
    // The handler is called once by hand to fill the menu without waiting for a change event. It
    // ignores both arguments.
    v::VoidEventArg arg;
    RebuildControllerMenu(nullptr, arg);
}

ZBConnectionsGamePadView::~ZBConnectionsGamePadView() = default;

void ZBConnectionsGamePadView::SetConnections(const ZBConnections::GamePadList& connections) {
    ZBConnectionsPage::Load(mRows, connections);
}

ZBConnections::GamePadList ZBConnectionsGamePadView::GetConnections() const {
    return ZBConnectionsPage::Collect<ZBConnections::GamePadList>(mRows);
}

bool ZBConnectionsGamePadView::RebuildControllerMenu(void* /*sender*/, v::VoidEventArg& /*arg*/) {
    // Emptied before the checks, so that each early return leaves an empty menu and not outdated
    // names.
    mMenu->RemoveAllItems();
    mManager = mConnections.GetHost().GetGamePads(false);
    if (mManager == nullptr)
        return false;
    // Gamepads switched on after the set was made: the set has no adapters, and the menu stays
    // empty as when gamepads are off.
    for (int slot = 0; slot < static_cast<int>(kRowCount); ++slot) {
        // All slots are checked before the first item is added. The menu thus holds either every
        // slot or none, and an item's position stays equal to its slot.
        if (mConnections.GetGamePadAdapter(slot) == nullptr)
            return false;
    }
    for (int slot = 0; slot < static_cast<int>(kRowCount); ++slot) {
        const v::GamePadEventAdapter* adapter = mConnections.GetGamePadAdapter(slot);
        const std::string name = adapter->IsConnected() ? adapter->GetName() : std::string("Empty");
        // Slots count from 0 but are shown from 1: an adapter that reports slot 0 and is not
        // connected becomes "(1) Empty".
        mMenu->AddItem("(" + std::to_string(adapter->GetSlot() + 1) + ") " + name, nullptr, "");
    }
    // A controller plugged in or removed can change the name a row shows even though its slot is
    // the same.
    for (ZBGamePadConnectionView* row : mRows) {
        if (row != nullptr)
            row->Update();
    }
    return false;
}

bool ZBConnectionsGamePadView::OnBrowse(void* sender, bool& pressed) {
    // Pressed also fires on release, with the flag false; the menu opens on the press only.
    if (!pressed || sender == nullptr)
        return true;
    mCurrentRow = ZBConnectionRow::ReadIndex(*static_cast<v::GUIView*>(sender));
    if (ZBGamePadConnectionView* row = GetRow(mCurrentRow))
        ZBConnectionRow::ShowMenuBelow(*mMenu, *row->GetControllerField());
    return true;
}

bool ZBConnectionsGamePadView::OnControllerChosen(void* /*sender*/, v::VoidEventArg& /*arg*/) {
    // Items were added in slot order from 0, so the position is the slot: choosing the third item
    // assigns slot 2. A negative position means that nothing is highlighted, and the row is left
    // alone.
    const int item = mMenu->GetHighlightedItem();
    if (ZBGamePadConnectionView* row = GetRow(mCurrentRow); row != nullptr && item >= 0)
        row->AssignSlot(item);
    return true;
}
