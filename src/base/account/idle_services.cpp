/*
 * Creates each service on first use as a single process-wide instance, and lets stop be called
 * repeatedly or with nothing running.
 */
#include "account/idle_services.h"

#include <cstdio>

namespace velyn {

SessionCheckService& SessionCheckService::instance() {
    static SessionCheckService service;
    return service;
}

void SessionCheckService::stop() {
    m_timer.stop();
    m_slot.reset();
}

WarmupService& WarmupService::instance() {
    static WarmupService service;
    return service;
}

void WarmupService::stop() {
    m_running = false;
    m_timer.stop();
}

ProfileRealtimeService& ProfileRealtimeService::instance() {
    static ProfileRealtimeService service;
    return service;
}

void ProfileRealtimeService::stop() {
    m_slot.reset();
    std::fputs("[ProfileRealtime] Stopped\n", stdout);
    // Redirected output is usually buffered, so the flush makes the line appear at once.
    std::fflush(stdout);
}

TrafficReportService& TrafficReportService::instance() {
    static TrafficReportService service;
    return service;
}

} // namespace velyn
