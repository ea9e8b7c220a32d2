#pragma once

#include "common/json.h"
#include "common/worker_job.h"

#include <QCoroTask>
#include <QString>

#include <string_view>
#include <type_traits>

namespace velyn {

// The kind of JSON value a caller asks a text for.
enum class JsonShape { object, array };

// Texts this long or longer (in UTF-16 code units) are decoded on a worker: the core's big replies (node
// and connection lists) would otherwise stall the screens, while starting a worker for the many short ones
// would cost more than it saves.
inline constexpr qsizetype kJsonWorkerThreshold = 51'200;

// Where a text was decoded.
enum class JsonDecodePath { callingThread, worker };

struct JsonDecoding {
    Json value;
    JsonDecodePath path = JsonDecodePath::callingThread;
};

// Decodes a JSON text that must hold a value of the given shape. Malformed text fails with JsonReadError
// Malformed, a value of another shape with JsonReadError WrongType, on either path.
QCoro::Task<Json> commonToJSON(QString text, JsonShape shape);

// The same, also telling where the text was decoded.
QCoro::Task<JsonDecoding> decodeJsonReportingPath(QString text, JsonShape shape);

// Decodes the text on a one-shot worker. The text is copied to it; the decoded value is handed back.
QCoro::Task<Json> decodeJSONTask(QString text, JsonShape shape);

// Decodes on the calling thread.
Json decodeJsonAs(const QString& text, JsonShape shape);
// The same from UTF-8 text.
Json decodeJsonAs(std::string_view utf8, JsonShape shape);

// Reads what the caller wants of a JSON text with `read`, which takes the text; a long text is read on a
// worker, so that only the finished result is moved to the calling thread. The failures are those of
// `read`, on either path.
template <typename Read>
auto readJsonText(QString text, Read read) -> QCoro::Task<std::invoke_result_t<Read&, const QString&>> {
    using Result = std::invoke_result_t<Read&, const QString&>;
    if (text.size() < kJsonWorkerThreshold)
        co_return read(text);
    auto job = [text = std::move(text), read = std::move(read)]() mutable { return read(text); };
    QCoro::Task<Result> reading = runWorkerJob(std::move(job));
    co_return co_await std::move(reading);
}

} // namespace velyn
