#pragma once

// Restoring state when a scope ends. Header only; no thread of its own.

#include <utility>

namespace v {

/// Gives a variable a value for the life of the scope and puts its previous value back when the scope
/// ends, also when an exception leaves it. Nested scopes over one variable restore in turn. Prefer a
/// parameter or a member to a process-wide flag; where a flag cannot be avoided, set it through this.
template <class T>
class ScopedValue {
public:
    [[nodiscard]] ScopedValue(T& variable, T value) : mVariable(variable), mPrevious(std::move(variable)) {
        mVariable = std::move(value);
    }
    ~ScopedValue() { mVariable = std::move(mPrevious); }

    ScopedValue(const ScopedValue&) = delete;
    ScopedValue& operator=(const ScopedValue&) = delete;

    /// The value the variable had when the scope began.
    const T& GetPrevious() const { return mPrevious; }

private:
    T& mVariable;
    T mPrevious;
};

/// Runs an action when the scope ends, also when an exception leaves it: the other half of a step
/// taken by hand at the start of the scope (a push onto a stack, say). The action must not throw.
template <class Action>
class ScopeExit {
public:
    [[nodiscard]] explicit ScopeExit(Action action) : mAction(std::move(action)) {}
    ~ScopeExit() { mAction(); }

    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;

private:
    Action mAction;
};

} // namespace v
