#pragma once

// One way to ask an application's context for a part it plays. A context (what an application
// hangs on a window's GUI root, the environment it hands a document) implements each part it plays
// as an interface of its own; whoever needs a part asks for that interface by type and gets null
// when the context does not play it. The application states at compile time which parts its own
// context plays. Main thread only.

#include <type_traits>

namespace v {

/// Whether the context plays each of the roles, publicly and once: what an application's own
/// context states at compile time for the parts it promises.
template <class Context, class... Roles>
inline constexpr bool kPlaysRoles = (std::is_convertible_v<Context*, Roles*> && ...);

/// The part Role that the context plays, or null when the context is null or does not play it.
/// The context is any polymorphic object, or a view (a type with GetGUIContext), which is asked
/// for the context of the GUI that shows it: null while no GUI shows the view. Ask for a const
/// Role through a const context.
template <class Role, class Context>
Role* FindRole(Context* context) {
    if constexpr (requires { context->GetGUIContext(); })
        return context != nullptr ? FindRole<Role>(context->GetGUIContext()) : nullptr;
    else
        return dynamic_cast<Role*>(context);
}

} // namespace v
