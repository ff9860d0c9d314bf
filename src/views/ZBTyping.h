#pragma once

// Showing a stored value again in a field that the user may be typing in. The editor's side panel
// shows its document again after every step, also after one pushed from elsewhere (the MCP server,
// the editor network, a script) while the user is typing in one of its fields: a field that has the
// focus and holds a text it has not yet committed keeps that text when it still shows the same
// subject (the same controls, value, page or script), so that the user's commit applies it. A
// field showing another subject takes the new text. Main thread only.

#include "v_gui/v_GUIStepper.h"

#include <string>
#include <type_traits>

namespace v {
class GUITextField;
}

namespace ZBTyping {

/// Whether the user is typing in the field: it has the focus and a text it has not committed.
bool IsTyping(const v::GUITextField& field);
/// Sets the field's text unless the user is typing in it and the subject is the same.
void Show(v::GUITextField& field, const std::string& text, bool sameSubject);
/// Sets the stepper's value unless the user is typing in its field and the subject is the same.
template <typename T>
void Show(v::GUIStepper<T>& stepper, std::type_identity_t<T> value, bool sameSubject) {
    if (!sameSubject || !IsTyping(*stepper.GetTextField()))
        stepper.SetValue(value);
}

} // namespace ZBTyping
