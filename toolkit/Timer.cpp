// TTimer over a QTimer made on first use, restarted whenever enabled, interval or handler change.
#include "toolkit/Timer.h"

#include <QCoreApplication>
#include <QTimer>
#include <climits>
#include <memory>

#include "toolkit/Application.h"

struct TTimer::Impl {
    std::unique_ptr<QTimer> Timer; // made when first needed
};

TTimer::TTimer(TComponent *AOwner) : TComponent(AOwner), P(new Impl) {}

TTimer::~TTimer()
{
    delete P;
}

void TTimer::SetEnabled(bool Value)
{
    FEnabled = Value;
    UpdateTimer();
}

void TTimer::SetInterval(unsigned Value)
{
    FInterval = Value;
    UpdateTimer();
}

void TTimer::SetOnTimer(TNotifyEvent Value)
{
    FOnTimer = std::move(Value);
    UpdateTimer();
}

void TTimer::UpdateTimer()
{
    const bool run = FEnabled && FInterval > 0 && FOnTimer && QCoreApplication::instance();
    if (!run) {
        if (P->Timer)
            P->Timer->stop();
        return;
    }
    if (!P->Timer) {
        P->Timer = std::make_unique<QTimer>();
        // Ticks as close to the interval as the system allows: a 16 ms
        // timer drives the repaints of an animation.
        P->Timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(P->Timer.get(), &QTimer::timeout, [this] {
            try {
                Timer();
            } catch (...) {
                Application->HandleException(this);
            }
        });
    }
    P->Timer->start(int(FInterval > unsigned(INT_MAX) ? unsigned(INT_MAX) : FInterval));
}

void TTimer::Timer()
{
    if (FOnTimer)
        FOnTimer(this);
}
