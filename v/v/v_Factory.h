#pragma once

namespace v {

// A factory of one product class. Registries (render back ends, views, layouts) keep
// factories by name; each concrete factory is a static object that lives until the
// process exits, so a factory is never deleted through this base.
template <typename T>
class FactoryBase {
public:
    // A newly made product, or null when it cannot be made.
    virtual T* Create() = 0;

protected:
    FactoryBase() = default;
    ~FactoryBase() = default;
    FactoryBase(const FactoryBase&) = delete;
    FactoryBase& operator=(const FactoryBase&) = delete;
};

} // namespace v
