#include "ui/measure_job.h"

#include <chrono>
#include <exception>

namespace quarvo {

TMeasureJob::TMeasureJob(std::unique_ptr<acquire::SerialPort> port, acquire::MeasureRequest request,
                         std::function<void(acquire::Measurement)> finished,
                         acquire::AnalyserTiming timing)
    : m_port(std::move(port)), m_request(std::move(request)), m_timing(timing),
      m_finished(std::move(finished)), m_thread([this] {
          acquire::Analyser analyser(*m_port, m_timing);
          acquire::Measurement measurement;
          try {
              measurement = acquire::MeasureCrystal(analyser, m_request);
          } catch (const std::exception& error) {
              // The device's faults come as a result; only a request the window should have
              // refused, or memory running out, comes here, and must not end the program.
              measurement.Status = acquire::Fault::Refused;
              measurement.Error = error.what();
          }
          // A Stop that came after the last sweep found the analyser being put back and cut that
          // short; it is put back now. Stop requests first and then says so, so the request has
          // arrived here and is taken back.
          if (measurement.Ok() && m_stopped && !m_abandoned) {
              m_port->TakeInterrupt();
              analyser.Release();
          }
          m_done = true;
          m_finished(std::move(measurement));
      }) {}

TMeasureJob::~TMeasureJob() {
    Abandon();
}

void TMeasureJob::Stop() {
    m_port->Interrupt();
    m_stopped = true;
}

void TMeasureJob::Abandon() {
    m_abandoned = true;
    // Every wait of the worker's, the release's included, ends at the next request.
    while (!m_done) {
        m_port->Interrupt();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    Join();
}

void TMeasureJob::Join() {
    if (m_thread.joinable())
        m_thread.join();
}

} // namespace quarvo
