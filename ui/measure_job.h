// One crystal measured on a worker thread, so that the window stays responsive and can stop the
// measurement at any moment. No Qt: the window moves what the callbacks get to its own thread.
#pragma once

#include "acquire/analyser.h"
#include "acquire/measure.h"
#include "acquire/serial_port.h"

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace quarvo {

class TMeasureJob {
public:
    // Measures at once with the opened port. request.Progress and `finished` are called on the
    // worker thread; `finished` last, once, whether the measurement succeeded, failed or was
    // stopped.
    TMeasureJob(std::unique_ptr<acquire::SerialPort> port, acquire::MeasureRequest request,
                std::function<void(acquire::Measurement)> finished,
                acquire::AnalyserTiming timing = {});
    // Abandons a measurement still running (see Abandon) and waits for the thread.
    ~TMeasureJob();
    TMeasureJob(const TMeasureJob&) = delete;
    TMeasureJob& operator=(const TMeasureJob&) = delete;

    // Ends the measurement at the device's next wait; the analyser is then put back as it was
    // found, which waits for a scan broken off. Asked once.
    void Stop();
    // Ends the measurement and the putting back as well, for a program that is closing; returns
    // when the worker has finished.
    void Abandon();
    // The worker has called `finished`: Join returns at once.
    bool Done() const { return m_done; }
    void Join();

private:
    std::unique_ptr<acquire::SerialPort> m_port;
    acquire::MeasureRequest m_request;
    acquire::AnalyserTiming m_timing;
    std::function<void(acquire::Measurement)> m_finished;
    std::atomic<bool> m_stopped = false;
    std::atomic<bool> m_abandoned = false;
    std::atomic<bool> m_done = false;
    std::thread m_thread; // last: it starts when the rest is set up
};

} // namespace quarvo
