// Demangled class names and the palette registry read back by designer hosts and tests.
#include "toolkit/ComponentRegistry.h"

#include <cstdlib>
#include <cxxabi.h>

// Turns compiler type names into readable class names and keeps one process-wide list of page and
// class pairs, which registration extends and designer hosts read by reference.
std::string ComponentClassNameOf(const char *MangledName)
{
    int status = 0;
    char *demangled = abi::__cxa_demangle(MangledName, nullptr, nullptr, &status);
    std::string name = status == 0 && demangled ? demangled : MangledName;
    std::free(demangled);
    return name;
}

static std::vector<TRegisteredComponent> &Registry()
{
    // Built on the first call, so registering during static initialization works in whatever order
    // the files start.
    static std::vector<TRegisteredComponent> registry;
    return registry;
}

void RegisterComponents(const std::string &Page, std::initializer_list<TComponentClass> Classes)
{
    auto &registry = Registry();
    for (TComponentClass componentClass : Classes) {
        if (!componentClass)
            continue;
        bool known = false;
        // Classes compare by pointer; one class may still appear on several pages.
        for (const auto &entry : registry)
            known = known || (entry.Page == Page && entry.Class == componentClass);
        if (!known)
            registry.push_back({Page, componentClass});
    }
}

const std::vector<TRegisteredComponent> &RegisteredComponents() { return Registry(); }
