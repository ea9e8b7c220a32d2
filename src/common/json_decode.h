#pragma once

#include "common/json.h"

#include <QCoroTask>
#include <QString>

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

} // namespace velyn
