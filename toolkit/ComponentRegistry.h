// Component class descriptions (name and factory) and the designer palette registry, so a designer
// host can list and create the layer's components.
#pragma once

#include <initializer_list>
#include <typeinfo>
#include <utility>
#include <string>
#include <vector>

class TComponent;

// What a designer needs to know about a component class: its name and how
// to make one.
class TComponentClassInfo {
public:
    using TFactory = TComponent *(*)(TComponent *AOwner);
    TComponentClassInfo(std::string AClassName, TFactory AFactory)
        : FClassName(std::move(AClassName)), FFactory(AFactory) {}

    const std::string &ClassName() const { return FClassName; }
    TComponent *Create(TComponent *AOwner) const { return FFactory(AOwner); }

private:
    std::string FClassName;
    TFactory FFactory;
};

using TComponentClass = const TComponentClassInfo *;

// The class of T, one object per class:  ClassOf<TOpenGLViewport>().
std::string ComponentClassNameOf(const char *MangledName);
template <class T>
TComponentClass ClassOf()
{
    static const TComponentClassInfo info(ComponentClassNameOf(typeid(T).name()),
                                          [](TComponent *AOwner) -> TComponent * { return new T(AOwner); });
    return &info;
}

// Puts component classes on a named page of the designer's palette. The
// running application never calls this; a designer host (and the tests)
// read the result back through RegisteredComponents().
void RegisterComponents(const std::string &Page, std::initializer_list<TComponentClass> Classes);

struct TRegisteredComponent {
    std::string Page;
    TComponentClass Class;
};
const std::vector<TRegisteredComponent> &RegisteredComponents();
