#include "common/json_decode.h"

#include <QCoroFuture>
#include <QtConcurrent>

#include <exception>
#include <memory>

namespace velyn {

namespace {
const char* shapeName(JsonShape shape) {
    return shape == JsonShape::object ? "object" : "array";
}

// What the worker hands back: the value, or the failure to rethrow on the caller's thread (a QFuture
// carries only QException failures). The value travels behind a pointer so that a large document is moved
// to the caller, not copied; once the worker has finished, only the caller holds it.
struct WorkerOutcome {
    std::shared_ptr<Json> value;
    std::exception_ptr error;
};
} // namespace

Json decodeJsonAs(const QString& text, JsonShape shape) {
    Json value = parseJson(text);
    const bool matches = shape == JsonShape::object ? value.is_object() : value.is_array();
    if (!matches)
        throw JsonReadError(JsonReadError::Kind::WrongType, {},
                            std::string("expected ") + shapeName(shape) + ", got " + value.type_name());
    return value;
}

QCoro::Task<Json> decodeJSONTask(QString text, JsonShape shape) {
    // The job is named before the co_await: GCC 12 destroys a capturing lambda that is a temporary of a
    // co_await expression twice.
    auto job = [text = std::move(text), shape] {
        WorkerOutcome outcome;
        try {
            outcome.value = std::make_shared<Json>(decodeJsonAs(text, shape));
        } catch (...) {
            outcome.error = std::current_exception();
        }
        return outcome;
    };
    QFuture<WorkerOutcome> future = QtConcurrent::run(std::move(job));
    const WorkerOutcome outcome = co_await future;
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    co_return std::move(*outcome.value);
}

QCoro::Task<JsonDecoding> decodeJsonReportingPath(QString text, JsonShape shape) {
    // The awaited value is named before it is used: GCC 12 loses it when the co_await sits inside a braced
    // initialiser.
    if (text.size() >= kJsonWorkerThreshold) {
        Json value = co_await decodeJSONTask(std::move(text), shape);
        co_return JsonDecoding{std::move(value), JsonDecodePath::worker};
    }
    co_return JsonDecoding{decodeJsonAs(text, shape), JsonDecodePath::callingThread};
}

QCoro::Task<Json> commonToJSON(QString text, JsonShape shape) {
    JsonDecoding decoding = co_await decodeJsonReportingPath(std::move(text), shape);
    co_return std::move(decoding.value);
}

} // namespace velyn
