#pragma once
// Time as the link sees it: a monotonic clock and one-shot timers. The real
// clock is QElapsedTimer with QTimer; tests drive a FakeClock by hand.
#include <QtGlobal>
#include <functional>
#include <memory>

class LinkTimer
{
public:
    virtual ~LinkTimer() = default;
    // One shot: fires onTimeout once, ms after the last start.
    virtual void start(int ms) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;

    std::function<void()> onTimeout;
};

class LinkClock
{
public:
    virtual ~LinkClock() = default;
    // Milliseconds on a monotonic scale.
    virtual qint64 now() const = 0;
    virtual std::unique_ptr<LinkTimer> createTimer() = 0;
};

class SystemClock : public LinkClock
{
public:
    SystemClock();
    qint64 now() const override;
    std::unique_ptr<LinkTimer> createTimer() override;

private:
    qint64 m_origin;
};
