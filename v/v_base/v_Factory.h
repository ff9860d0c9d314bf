#pragma once

#include <string>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>

namespace v {

/// A factory of one product class. Registries (render back ends, views, layouts) keep
/// factories by name; each concrete factory is a static object that lives until the
/// process exits, so a factory is never deleted through this base.
template <typename T>
class FactoryBase {
public:
    /// A newly made product, or null when it cannot be made.
    virtual T* Create() = 0;

protected:
    FactoryBase() = default;
    ~FactoryBase() = default;
    FactoryBase(const FactoryBase&) = delete;
    FactoryBase& operator=(const FactoryBase&) = delete;
};

/// The registries of the factories of T: product type to name and name to factory. Both are
/// made on first use and filled by the factories' constructors during static initialisation;
/// nothing changes them afterwards.
template <typename T>
class FactoryRegistry {
public:
    using NamesByType = std::unordered_map<std::type_index, std::string>;
    using FactoriesByName = std::unordered_map<std::string, FactoryBase<T>*>;

    static NamesByType& GetNamesByType() {
        static NamesByType names;
        return names;
    }
    static FactoriesByName& GetFactoriesByName() {
        static FactoriesByName factories;
        return factories;
    }
    /// Names the product type and files the factory under the name; a later registration of
    /// the same type or name replaces the earlier one.
    static void Register(const std::type_info& product, const std::string& name, FactoryBase<T>* factory) {
        GetNamesByType()[std::type_index(product)] = name;
        GetFactoriesByName()[name] = factory;
    }
    /// A new product of the factory filed under the name (one reference, the caller's), or
    /// null for an unknown name.
    static T* Create(const std::string& name) {
        const auto& factories = GetFactoriesByName();
        const auto found = factories.find(name);
        return found == factories.end() ? nullptr : found->second->Create();
    }
    /// The name of a registered product type; empty for an unregistered one.
    static std::string GetName(const std::type_info& product) {
        const auto& names = GetNamesByType();
        const auto found = names.find(std::type_index(product));
        return found == names.end() ? std::string() : found->second;
    }
};

/// A factory that makes products of class P with their default constructor and registers
/// itself with the registry of T under a name when it is constructed.
template <typename T, typename P>
class RegisteredFactory : public FactoryBase<T> {
public:
    explicit RegisteredFactory(const char* name) { FactoryRegistry<T>::Register(typeid(P), name, this); }
    T* Create() override { return new P(); }

protected:
    ~RegisteredFactory() = default;
};

} // namespace v
