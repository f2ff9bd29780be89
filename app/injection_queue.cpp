/*
 * Chains jobs through one single-shot timer: each timeout runs the front job and then starts the
 * pause of the next. Two jobs with pauses of 100 and 20 ms, queued together, start after about 100
 * and 120 ms plus the first job's own running time.
 */
#include "app/injection_queue.h"

namespace skl::app {

InjectionQueue::InjectionQueue(QObject* parent) : QObject(parent) {
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        // The job leaves the queue before it runs, so a job that itself calls enqueue finds the
        // queue in a consistent state.
        Job job = std::move(m_jobs.front());
        m_jobs.pop_front();
        job.work();
        startNext();
    });
}

void InjectionQueue::enqueue(int pauseMs, std::function<void()> job) {
    m_jobs.push_back({pauseMs, std::move(job)});
    // Only a job that is alone starts the timer; the others are reached by startNext at the end of
    // the job before them.
    if (m_jobs.size() == 1 && !m_timer.isActive()) startNext();
}

void InjectionQueue::startNext() {
    if (m_jobs.empty()) return;
    m_timer.start(m_jobs.front().pauseMs);
}

}  // namespace skl::app
