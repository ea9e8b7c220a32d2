/*
 * Asks the operating system how much physical memory the process occupies: a Mach task query on
 * macOS, the second field of /proc/self/statm on Linux, and no answer elsewhere. A failed query
 * becomes an empty result rather than a zero.
 */
#include "common/process_memory.h"

#if defined(Q_OS_MACOS)
#include <mach/mach.h>
#elif defined(Q_OS_LINUX)
#include <QFile>
#include <unistd.h>
#endif

namespace velyn {

std::optional<qint64> residentMemoryBytes() {
#if defined(Q_OS_MACOS)
    mach_task_basic_info_data_t info{};
    mach_msg_type_number_t count = MACH_TASK_BASIC_INFO_COUNT;
    if (task_info(mach_task_self(), MACH_TASK_BASIC_INFO, reinterpret_cast<task_info_t>(&info), &count) !=
        KERN_SUCCESS)
        return std::nullopt;
    return static_cast<qint64>(info.resident_size);
#elif defined(Q_OS_LINUX)
    // "size resident shared ..." in pages.
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QList<QByteArray> fields = statm.readAll().simplified().split(' ');
    if (fields.size() < 2)
        return std::nullopt;
    bool ok = false;
    const qint64 pages = fields.at(1).toLongLong(&ok);
    const long pageSize = sysconf(_SC_PAGESIZE);
    // sysconf returns -1 on failure, hence the check on the page size. With 2560 pages of 4096
    // bytes the result is 10485760 bytes.
    if (!ok || pages < 0 || pageSize <= 0)
        return std::nullopt;
    return pages * pageSize;
#else
    return std::nullopt;
#endif
}

} // namespace velyn
