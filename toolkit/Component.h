// TObject and TComponent, the roots of the component classes: ownership, names, state flags and
// free notification, plus EventMethod for binding member handlers to events.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

// Root of the component classes. Every class of the layer derives from it, so
// an event handler can name its sender without knowing its type.
class TObject {
public:
    TObject() = default;
    virtual ~TObject();
    TObject(const TObject &) = delete;
    TObject &operator=(const TObject &) = delete;

    // The class name as written in the source ("TOpenGLViewport").
    std::string ClassName() const;
};

// An event without arguments beyond its sender.
using TNotifyEvent = std::function<void(TObject *Sender)>;

// Binds a member function to its object so it can be stored in an event:
//     glv->SetOnRender(EventMethod(this, &TMain::glvRender));
template <class C, class R, class... A>
std::function<R(A...)> EventMethod(C *Object, R (C::*Method)(A...))
{
    return [Object, Method](A... args) -> R { return (Object->*Method)(std::forward<A>(args)...); };
}

enum TComponentStateFlag : unsigned {
    csDestroying = 1u << 0, // the destructor has begun
    csDesigning = 1u << 1,  // edited in a visual designer, not running
};

// The set of state flags of a component.
class TComponentState {
public:
    bool Contains(TComponentStateFlag Flag) const { return (Bits & Flag) != 0; }
    void Include(TComponentStateFlag Flag) { Bits |= Flag; }
    void Exclude(TComponentStateFlag Flag) { Bits &= ~unsigned(Flag); }

private:
    unsigned Bits = 0;
};

enum TOperation { opInsert, opRemove };

// A component with an owner: the owner frees the components it owns when it
// is freed itself. Components can ask to be told when another one is freed
// (FreeNotification), which is how they drop pointers they do not own.
class TComponent : public TObject {
public:
    explicit TComponent(TComponent *AOwner);
    ~TComponent() override;

    TComponent *Owner() const { return FOwner; }
    const std::string &Name() const { return FName; }
    void SetName(const std::string &Value) { FName = Value; }
    int Tag() const { return FTag; }
    void SetTag(int Value) { FTag = Value; }

    // Owned components, in the order they were inserted.
    int ComponentCount() const { return int(FComponents.size()); }
    TComponent *Components(int Index) const;
    TComponent *FindComponent(const std::string &AName) const;
    void InsertComponent(TComponent *AComponent);
    void RemoveComponent(TComponent *AComponent);
    // Frees every owned component, the last inserted first.
    void DestroyComponents();

    TComponentState ComponentState() const { return FComponentState; }
    // Marks this component (and, by default, the ones it owns) as being
    // edited in a designer. A designer host or a test sets this.
    void SetDesigning(bool Value, bool SetChildren = true);

    // AComponent's Notification(this, opRemove) runs when this component is
    // freed. The link is dropped from both sides when either one goes.
    void FreeNotification(TComponent *AComponent);
    void RemoveFreeNotification(TComponent *AComponent);

protected:
    // Told about components inserted into or removed from this one's owned
    // list, and about freed components this one asked to hear about.
    virtual void Notification(TComponent *AComponent, TOperation Operation);
    void MarkDestroying() { FComponentState.Include(csDestroying); }
    // Lets go of the owned components without freeing them, for an owner
    // that outlives the means to free them.
    void AbandonComponents();

private:
    void Insert(TComponent *AComponent);
    void Remove(TComponent *AComponent);

    TComponent *FOwner = nullptr;
    std::string FName;
    int FTag = 0;
    std::vector<TComponent *> FComponents;
    std::vector<TComponent *> FFreeNotifies;
    TComponentState FComponentState;
};
