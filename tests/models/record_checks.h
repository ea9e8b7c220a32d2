#pragma once

#include "models/record.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

// Readable texts in failure messages.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

// Checks every record family shares: defaults from an empty object, equal after a write and a read, and the
// reader's failures.

namespace velyn::test {

template <typename T> void expectEmptyObjectReadsDefault() {
    EXPECT_EQ(fromJson<T>(Json::object()), T{}) << T::recordName;
}

// Written as JSON text and read back, through the compact text the stores and the core see.
template <typename T> void expectRoundTrip(const T& value) {
    const QString text = toJsonText(value);
    EXPECT_EQ(fromJsonText<T>(text), value) << text.toStdString();
}

// The keys of an object in written order, joined by commas.
inline QString keysOf(const Json& object) {
    QStringList keys;
    for (const auto& [key, value] : object.items())
        keys << fromStd(key);
    return keys.join(QLatin1Char(','));
}

// The kind and path of the reader's failure, or nullopt when reading succeeds.
struct ReadFailure {
    JsonReadError::Kind kind;
    std::string path;
    friend bool operator==(const ReadFailure&, const ReadFailure&) = default;
};

inline std::optional<ReadFailure> readFailure(const std::function<void()>& read) {
    try {
        read();
    } catch (const JsonReadError& error) {
        return ReadFailure{error.kind(), error.path()};
    }
    return std::nullopt;
}

template <typename T> std::optional<ReadFailure> readFailureOf(const char* json) {
    return readFailure([&] { fromJson<T>(Json::parse(json)); });
}

inline void PrintTo(const ReadFailure& failure, std::ostream* os) {
    *os << "{kind " << int(failure.kind) << ", path \"" << failure.path << "\"}";
}

} // namespace velyn::test
