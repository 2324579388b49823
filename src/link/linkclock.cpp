/*
 * Provides the real clock. now() counts milliseconds from when this SystemClock was built, and
 * each createTimer gives a new one-shot precise QTimer that calls onTimeout if one is set.
 */
#include "link/linkclock.h"

#include <QElapsedTimer>
#include <QTimer>

namespace {

class QtLinkTimer : public LinkTimer
{
public:
    QtLinkTimer()
    {
        m_timer.setSingleShot(true);
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (onTimeout)
                onTimeout();
        });
    }
    void start(int ms) override { m_timer.start(ms); }
    void stop() override { m_timer.stop(); }
    bool isActive() const override { return m_timer.isActive(); }

private:
    QTimer m_timer;
};

qint64 monotonicMs()
{
    // Shared by all SystemClocks and started on the first call; each instance subtracts its own
    // origin.
    static QElapsedTimer timer;
    if (!timer.isValid())
        timer.start();
    return timer.elapsed();
}

} // namespace

SystemClock::SystemClock() : m_origin(monotonicMs()) {}

qint64 SystemClock::now() const
{
    return monotonicMs() - m_origin;
}

std::unique_ptr<LinkTimer> SystemClock::createTimer()
{
    return std::make_unique<QtLinkTimer>();
}
