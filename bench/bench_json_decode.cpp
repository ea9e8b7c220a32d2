// Decoding of a large core reply: the program's decoder (on a worker, as the core's big replies are) against
// Qt's own JSON reader on the same text.

#include "bench_support.h"
#include "common/json_decode.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QJsonDocument>
#include <QString>

#include <benchmark/benchmark.h>

namespace bench_json_decode {

// A "getProxies"-like reply of at least `minimumBytes` UTF-8 bytes: groups and nodes with delay histories.
QString proxiesReply(qsizetype minimumBytes) {
    QString text = QStringLiteral("{\"proxies\":{");
    QStringList groupMembers;
    // The size counted here is in UTF-16 units, yet the promise in UTF-8 bytes holds, since no
    // text has fewer UTF-8 bytes than units: the flag in each name is 4 units but 8 bytes, and 专线
    // is 2 units but 6 bytes.
    for (int i = 0; text.size() < minimumBytes; ++i) {
        const QString name = QStringLiteral("🇯🇵 Tokyo node %1 | 专线").arg(i);
        groupMembers << QLatin1Char('"') + name + QLatin1Char('"');
        // Each entry ends in a comma, valid only because the GLOBAL group always follows. The
        // delays cycle with the index: node 450 gets 100 + 50 = 150 and 120 + 150 = 270.
        text +=
            QStringLiteral(
                R"("%1":{"alive":true,"extra":{},"history":[{"time":"2024-03-05T09:07:02.123456789+08:00","delay":%2},{"time":"2024-03-05T09:12:02.987654321+08:00","delay":%3}],"id":"%4","interface":"","mptcp":false,"name":"%1","smux":false,"tfo":false,"type":"Shadowsocks","udp":true,"xudp":false,"dialer-proxy":"","routing-mark":0,"provider-name":""},)")
                .arg(name)
                .arg(100 + i % 400)
                .arg(120 + i % 300)
                .arg(QStringLiteral("0b1c2d3e-4f50-6172-8394-a5b6c7d8e9f%1").arg(i % 10));
    }
    const QString all = groupMembers.join(QLatin1Char(','));
    // Its three closing braces end the group, the "proxies" object and the whole reply, so nothing
    // may be appended after it.
    text +=
        QStringLiteral(
            R"("GLOBAL":{"alive":true,"all":[%1],"hidden":false,"history":[],"icon":"","name":"GLOBAL","now":"DIRECT","testUrl":"https://www.example.com/generate_204","type":"Selector","udp":true}}})")
            .arg(all);
    return text;
}

const QString& reply() {
    // Built on the first call and then shared, so that every benchmark decodes the same text.
    static const QString text = proxiesReply(2 * 1024 * 1024);
    return text;
}

const QByteArray& replyBytes() {
    static const QByteArray bytes = reply().toUtf8();
    return bytes;
}

void BM_CommonToJSON(benchmark::State& state) {
    for (auto _ : state) {
        velyn::Json value = QCoro::waitFor(velyn::commonToJSON(reply(), velyn::JsonShape::object));
        benchmark::DoNotOptimize(value);
    }
    // Throughput counts UTF-8 bytes in all four benchmarks, even where the input is UTF-16, so
    // their rates compare directly.
    state.SetBytesProcessed(state.iterations() * replyBytes().size());
}
// Wall time is needed here: decoding on a worker hardly shows in the main thread's CPU time.
BENCHMARK(BM_CommonToJSON)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DecodeOnCallingThread(benchmark::State& state) {
    for (auto _ : state) {
        velyn::Json value = velyn::decodeJsonAs(reply(), velyn::JsonShape::object);
        benchmark::DoNotOptimize(value);
    }
    state.SetBytesProcessed(state.iterations() * replyBytes().size());
}
BENCHMARK(BM_DecodeOnCallingThread)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_QJsonDocumentFromBytes(benchmark::State& state) {
    for (auto _ : state) {
        QJsonDocument document = QJsonDocument::fromJson(replyBytes());
        benchmark::DoNotOptimize(document);
    }
    state.SetBytesProcessed(state.iterations() * replyBytes().size());
}
BENCHMARK(BM_QJsonDocumentFromBytes)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_QJsonDocumentFromText(benchmark::State& state) {
    for (auto _ : state) {
        // The conversion to UTF-8 is timed too, as the input is a QString; the gap to
        // BM_QJsonDocumentFromBytes is its cost.
        QJsonDocument document = QJsonDocument::fromJson(reply().toUtf8());
        benchmark::DoNotOptimize(document);
    }
    state.SetBytesProcessed(state.iterations() * replyBytes().size());
}
BENCHMARK(BM_QJsonDocumentFromText)->Unit(benchmark::kMillisecond)->UseRealTime();

VELYN_BENCH_MAIN(int argc, char** argv) {
    return velyn::bench::runWithEventLoop(argc, argv, [] {
        // These calls also build both static texts, which keeps that work out of the loops that
        // run later.
        benchmark::AddCustomContext("reply bytes", std::to_string(replyBytes().size()));
        benchmark::AddCustomContext("reply UTF-16 units", std::to_string(reply().size()));
    });
}

} // namespace bench_json_decode
