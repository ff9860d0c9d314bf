#include "menus/ZBMenuValues.h"

#include "model/ZBControl.h"

ZBMenuValues::ZBMenuValues() {
    mSelected = ItemSelected.Connect(this, &ZBMenuValues::OnMenuItem);
}

ZBMenuValues::~ZBMenuValues() = default;

void ZBMenuValues::SetControl(ZBControl* control) {
    RemoveAllItems();
    if (control == nullptr)
        return;
    for (const std::string& name : control->GetValueNames())
        AddItemWithShortcut(name, "", "");
}

bool ZBMenuValues::OnMenuItem(void* /*sender*/, v::VoidEventArg& /*arg*/) {
    // The items carry no names: the label is the value's name.
    std::string name = GetItemText(GetHighlightedItem());
    ItemPicked.Notify(this, name);
    return true;
}
