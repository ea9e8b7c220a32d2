/*
 * Decodes JSON text that must hold an object or an array, on the calling thread or on a worker
 * depending on its length. The string_view overload parses and checks the shape, and the other
 * decoding functions end up in it, so both paths fail alike.
 */
#include "common/json_decode.h"

#include "common/worker_job.h"

namespace velyn {

namespace {
const char* shapeName(JsonShape shape) {
    return shape == JsonShape::object ? "object" : "array";
}
} // namespace

Json decodeJsonAs(const QString& text, JsonShape shape) {
    const QByteArray utf8 = text.toUtf8();
    return decodeJsonAs(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())), shape);
}

Json decodeJsonAs(std::string_view utf8, JsonShape shape) {
    Json value = parseJson(utf8);
    const bool matches = shape == JsonShape::object ? value.is_object() : value.is_array();
    if (!matches)
        throw JsonReadError(JsonReadError::Kind::WrongType, {},
                            std::string("expected ") + shapeName(shape) + ", got " + value.type_name());
    return value;
}

QCoro::Task<Json> decodeJSONTask(QString text, JsonShape shape) {
    // This is no coroutine, and `text` is gone once it returns, so the job has to own the string.
    return runWorkerJob([text = std::move(text), shape] { return decodeJsonAs(text, shape); });
}

QCoro::Task<JsonDecoding> decodeJsonReportingPath(QString text, JsonShape shape) {
    // The awaited value is named before it is used: GCC 12 loses it when the co_await sits inside a braced
    // initialiser.
    if (text.size() >= kJsonWorkerThreshold) {
        Json value = co_await decodeJSONTask(std::move(text), shape);
        co_return JsonDecoding{std::move(value), JsonDecodePath::worker};
    }
    // A text of 51,199 code units still ends here; one of 51,200 goes to the worker.
    co_return JsonDecoding{decodeJsonAs(text, shape), JsonDecodePath::callingThread};
}

QCoro::Task<Json> commonToJSON(QString text, JsonShape shape) {
    JsonDecoding decoding = co_await decodeJsonReportingPath(std::move(text), shape);
    co_return std::move(decoding.value);
}

} // namespace velyn
