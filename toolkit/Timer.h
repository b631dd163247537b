// TTimer, a component that ticks from the event loop, so a slow handler delays later ticks instead
// of piling them up.
#pragma once

#include "toolkit/Component.h"

// Runs OnTimer every Interval milliseconds while it is enabled, has an
// interval above 0 and has a handler. Ticks come from the event loop, so a
// handler that takes long makes later ticks wait rather than pile up.
class TTimer : public TComponent {
public:
    explicit TTimer(TComponent *AOwner);
    ~TTimer() override;

    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool Value);
    unsigned Interval() const { return FInterval; }
    void SetInterval(unsigned Value);
    TNotifyEvent OnTimer() const { return FOnTimer; }
    void SetOnTimer(TNotifyEvent Value);

protected:
    virtual void Timer();

private:
    void UpdateTimer();

    struct Impl;
    Impl *P;
    bool FEnabled = true;
    unsigned FInterval = 1000;
    TNotifyEvent FOnTimer;
};
