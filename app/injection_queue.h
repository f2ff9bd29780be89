#pragma once

#include <QObject>
#include <QTimer>
#include <deque>
#include <functional>

namespace skl::app {

// Runs typing jobs one after another on its thread, each after its own
// pause, without blocking the event loop: a job waits for the one before it
// to finish, then for its pause, so text and keys reach the front
// application in the order the phone sent them.
class InjectionQueue : public QObject {
    Q_OBJECT
public:
    explicit InjectionQueue(QObject* parent = nullptr);
    void enqueue(int pauseMs, std::function<void()> job);
    bool isIdle() const { return m_jobs.empty() && !m_timer.isActive(); }

private:
    void startNext();
    struct Job {
        int pauseMs;
        std::function<void()> work;
    };
    std::deque<Job> m_jobs;
    QTimer m_timer;
};

}  // namespace skl::app
