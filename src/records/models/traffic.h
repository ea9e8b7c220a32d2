#pragma once

#include "models/record.h"

#include <QString>

namespace velyn {

// Two amounts in bytes: one speed sample of the core (bytes per second) or a running total.
struct Traffic {
    qint64 up = 0;
    qint64 down = 0;

    qint64 speed() const { return up + down; }

    // "↑ 1.8KB/s   ↓ 1MB/s"
    QString speedText() const;
    // The tray's two-line title: "2 KB/s \n 1 MB/s"
    QString trayTitle() const;
    // "1.8KB ↑ 1MB ↓"
    QString desc() const;

    VELYN_RECORD(Traffic, VELYN_FIELD_CODEC(up, "up", codec::Truncating<qint64>),
                 VELYN_FIELD_CODEC(down, "down", codec::Truncating<qint64>))
};
VELYN_EXTERN_RECORD(Traffic)

} // namespace velyn
