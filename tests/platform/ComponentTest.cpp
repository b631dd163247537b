// Tests of components: owners freeing what they own in order, insertion and free notifications,
// the designing flag, class names, bound event methods and the palette registry.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "toolkit/Component.h"
#include "toolkit/ComponentRegistry.h"

namespace {

// Logs its own end and the notifications it receives.
class TLoggingComponent : public TComponent {
public:
    // The base constructor inserts the component into its owner before the name is set, so the
    // owner's insert entry has an empty name. The log is held by reference and must outlive the
    // component.
    TLoggingComponent(TComponent *owner, const std::string &name, std::vector<std::string> &log)
        : TComponent(owner), Log(log)
    {
        SetName(name);
    }
    // Runs before the base destructor frees owned components and sends notifications, so this
    // entry comes first. After it, the object's own Notification override is no longer reached.
    ~TLoggingComponent() override { Log.push_back("free " + Name()); }

    void Notify(TComponent *component, TOperation operation) { Notification(component, operation); }

protected:
    void Notification(TComponent *component, TOperation operation) override
    {
        // The base class does its own bookkeeping first. The component's name is read afterwards,
        // so on removal the component must still have its TComponent part.
        TComponent::Notification(component, operation);
        Log.push_back(Name() + (operation == opInsert ? " inserted " : " removed ") + component->Name());
    }

private:
    std::vector<std::string> &Log;
};

TEST(Component, OwnerFreesWhatItOwnsLastInsertedFirst)
{
    std::vector<std::string> log;
    auto *owner = new TLoggingComponent(nullptr, "owner", log);
    auto *a = new TLoggingComponent(owner, "a", log);
    new TLoggingComponent(owner, "b", log);
    auto *c = new TLoggingComponent(owner, "c", log);
    EXPECT_EQ(owner->ComponentCount(), 3);
    EXPECT_EQ(owner->FindComponent("b"), owner->Components(1));
    EXPECT_EQ(owner->FindComponent("nope"), nullptr);
    EXPECT_EQ(a->Owner(), owner);

    // Freed early, a component leaves its owner's list.
    delete c;
    EXPECT_EQ(owner->ComponentCount(), 2);
    log.clear();
    delete owner;
    // The children go in reverse order of insertion, inside the owner's base destructor. The owner
    // logs no removals because its logging part has already ended.
    EXPECT_EQ(log, (std::vector<std::string>{"free owner", "free b", "free a"}));
}

TEST(Component, OwnerHearsOfInsertionAndRemoval)
{
    std::vector<std::string> log;
    // Declared after the log, so both owners are destroyed before it. The child ends up with
    // other, which frees it while the log still exists.
    TLoggingComponent owner(nullptr, "owner", log);
    TLoggingComponent other(nullptr, "other", log);
    auto *child = new TLoggingComponent(&owner, "child", log);
    // Inserting into a second owner first takes the child out of the old one, so a component never
    // has two owners. The log shows removal before insertion.
    other.InsertComponent(child); // moves it
    EXPECT_EQ(child->Owner(), &other);
    EXPECT_EQ(owner.ComponentCount(), 0);
    // The child is inserted by its constructor, before it has a name.
    EXPECT_EQ(log, (std::vector<std::string>{"owner inserted ", "owner removed child", "other inserted child"}));
}

TEST(Component, FreeNotificationTellsOfTheEndAndIsDroppedWhenEitherGoes)
{
    std::vector<std::string> log;
    auto *watched = new TLoggingComponent(nullptr, "watched", log);
    auto *watcher = new TLoggingComponent(nullptr, "watcher", log);
    watched->FreeNotification(watcher);
    watched->FreeNotification(watcher); // once is enough
    delete watched;
    // Two registrations give one notice. It arrives after the watched component's own destructor
    // body has run, so the watcher may drop its pointer but not use the derived parts.
    EXPECT_EQ(log, (std::vector<std::string>{"free watched", "watcher removed watched"}));

    // The watcher goes first: the watched one must not tell it anything later.
    log.clear();
    watched = new TLoggingComponent(nullptr, "watched", log);
    watched->FreeNotification(watcher);
    delete watcher;
    delete watched;
    // The link works both ways: when the watcher ends, the watched component is told and forgets
    // it. Otherwise it would later notify a freed object.
    EXPECT_EQ(log, (std::vector<std::string>{"free watcher", "watched removed watcher", "free watched"}));

    // Removed on request.
    log.clear();
    watched = new TLoggingComponent(nullptr, "watched", log);
    watcher = new TLoggingComponent(nullptr, "watcher", log);
    watched->FreeNotification(watcher);
    watched->RemoveFreeNotification(watcher);
    delete watched;
    delete watcher;
    EXPECT_EQ(log, (std::vector<std::string>{"free watched", "free watcher"}));
}

TEST(Component, DesigningFlagReachesOwnedComponents)
{
    std::vector<std::string> log;
    TLoggingComponent owner(nullptr, "owner", log);
    auto *child = new TLoggingComponent(&owner, "child", log);
    EXPECT_FALSE(owner.ComponentState().Contains(csDesigning));
    owner.SetDesigning(true);
    EXPECT_TRUE(owner.ComponentState().Contains(csDesigning));
    EXPECT_TRUE(child->ComponentState().Contains(csDesigning));
    // The second argument limits the change to the owner itself, so the child keeps the flag it
    // got from the first call.
    owner.SetDesigning(false, false);
    EXPECT_FALSE(owner.ComponentState().Contains(csDesigning));
    EXPECT_TRUE(child->ComponentState().Contains(csDesigning));
    EXPECT_FALSE(owner.ComponentState().Contains(csDestroying));
}

class TCounter : public TComponent {
public:
    explicit TCounter(TComponent *owner) : TComponent(owner) {}
    void Count(TObject *sender)
    {
        ++Calls;
        LastSender = sender;
    }
    int Calls = 0;
    TObject *LastSender = nullptr;
};

TEST(Component, ClassNamesAndBoundEventMethods)
{
    TCounter counter(nullptr);
    // The name includes the unnamed namespace, so the expected text depends on how the compiler
    // spells it.
    EXPECT_EQ(counter.ClassName(), "(anonymous namespace)::TCounter");
    TComponent plain(nullptr);
    EXPECT_EQ(plain.ClassName(), "TComponent");

    // The event calls the method on this very object, not on a copy, as the counted call shows.
    // The object has to live as long as the event is used.
    TNotifyEvent event = EventMethod(&counter, &TCounter::Count);
    event(&plain);
    EXPECT_EQ(counter.Calls, 1);
    EXPECT_EQ(counter.LastSender, &plain);
}

TEST(ComponentRegistry, PagesHoldTheirClassesOnceAndMakeInstances)
{
    RegisterComponents("Test page", {ClassOf<TCounter>(), ClassOf<TComponent>()});
    // Registering a class again on the same page adds no second entry and does not change the
    // order.
    RegisterComponents("Test page", {ClassOf<TCounter>()});
    std::vector<std::string> names;
    // The registry is shared by the whole program, so entries of other pages are skipped.
    for (const TRegisteredComponent &entry : RegisteredComponents())
        if (entry.Page == "Test page")
            names.push_back(entry.Class->ClassName());
    EXPECT_EQ(names, (std::vector<std::string>{"(anonymous namespace)::TCounter", "TComponent"}));

    TComponent owner(nullptr);
    // The new instance belongs to the owner passed in, which frees it at the end of the test;
    // deleting it here is not needed.
    TComponent *made = ClassOf<TCounter>()->Create(&owner);
    EXPECT_NE(dynamic_cast<TCounter *>(made), nullptr);
    EXPECT_EQ(made->Owner(), &owner);
}

} // namespace
