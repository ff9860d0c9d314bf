/*
 * Compares a field's text with its text at focus, so typing the old text back counts as not
 * typing.
 */
#include "views/ZBTyping.h"

#include "v_gui/text/v_GUITextField.h"

namespace ZBTyping {

bool IsTyping(const v::GUITextField& field) {
    return field.IsFocused() && field.GetText() != field.GetTextAtFocus();
}

void Show(v::GUITextField& field, const std::string& text, bool sameSubject) {
    if (!sameSubject || !IsTyping(field))
        field.SetText(text);
}

} // namespace ZBTyping
