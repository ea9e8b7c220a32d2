/*
 * Collects listener callbacks of different kinds in one shared list, so a test can check their
 * order relative to each other.
 */
#pragma once

#include "core/core_event_manager.h"

#include <QStringList>

#include <functional>

namespace velyn::test {

// Records what reaches it, each hook as "<type>:<detail>".
class RecordingListener : public CoreEventListener {
public:
    void onLog(const Log& log) override { heard << "log:" + log.payload; }
    void onDelay(const Delay& delay) override { heard << "delay:" + delay.name; }
    void onRequest(const TrackerInfo& request) override { heard << "request:" + request.id; }
    void onLoaded(const QString& providerName) override { heard << "loaded:" + providerName; }
    void onCrash(const QString& message) override {
        heard << "crash:" + message;
        // The crash is already in the list when the callback runs; an unset one is skipped, since
        // calling an empty std::function throws.
        if (onCrashDo)
            onCrashDo();
    }

    QStringList heard;
    std::function<void()> onCrashDo;
};

} // namespace velyn::test
