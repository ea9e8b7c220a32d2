#include "core/connection_list_reader.h"

#include "common/json_plain_reader.h"

#include <QByteArrayView>
#include <QHash>

#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velyn {

namespace {

// The id of an entry that begins with it, {"id":"…", as its raw text between the quotes (escapes left as
// they are); empty for any other beginning. A core writes the id first; an entry that does not is simply
// not looked up by it.
std::string_view leadingId(std::string_view entry) {
    constexpr std::string_view head = R"({"id":")";
    if (!entry.starts_with(head))
        return {};
    for (std::size_t at = head.size(); at < entry.size(); ++at) {
        if (entry[at] == '\\')
            ++at;
        else if (entry[at] == '"')
            return entry.substr(head.size(), at - head.size());
    }
    return {};
}

} // namespace

class ConnectionListMemo {
public:
    explicit ConnectionListMemo(std::string text)
        : m_text(std::move(text)) {}

    std::string_view text() const { return m_text; }
    qsizetype size() const { return m_records.size(); }

    // The row whose entry the text from `at` to `end` begins with, byte for byte: `expected` when it
    // does (a list polled again keeps its order), else the row of the same id. None when the entry is
    // new or changed. An entry was a whole object, so the same bytes are the same object, ending where
    // that entry ended; nothing after them needs to be looked at.
    std::optional<qsizetype> match(const char* at, const char* end, qsizetype expected) const {
        const auto matches = [&](qsizetype row) {
            const std::string_view entry = m_entries[static_cast<std::size_t>(row)];
            return static_cast<std::size_t>(end - at) >= entry.size() &&
                   std::memcmp(at, entry.data(), entry.size()) == 0;
        };
        if (expected >= 0 && expected < static_cast<qsizetype>(m_entries.size()) && matches(expected))
            return expected;
        const std::string_view id = leadingId(std::string_view(at, static_cast<std::size_t>(end - at)));
        if (id.empty())
            return std::nullopt;
        const auto found = m_rowsById.constFind(QByteArrayView(id.data(), static_cast<qsizetype>(id.size())));
        if (found == m_rowsById.cend() || *found == expected || !matches(*found))
            return std::nullopt;
        return *found;
    }
    std::string_view entry(qsizetype row) const { return m_entries[static_cast<std::size_t>(row)]; }
    const TrackerInfo& record(qsizetype row) const { return m_records.at(row); }

    // Written by the reading that fills it, before it is handed on; read only afterwards. Rows come in
    // order, from 0.
    void remember(std::string_view entry) {
        if (const std::string_view id = leadingId(entry); !id.empty())
            m_rowsById.insert(QByteArrayView(id.data(), static_cast<qsizetype>(id.size())),
                              static_cast<qsizetype>(m_entries.size()));
        m_entries.push_back(entry);
    }
    void reserve(qsizetype rows) {
        m_entries.reserve(static_cast<std::size_t>(rows));
        m_rowsById.reserve(rows);
    }
    void forgetEntries() {
        m_entries.clear();
        m_rowsById.clear();
    }
    void keepRecords(QList<TrackerInfo> records) { m_records = std::move(records); }
    // Gives the text back when the reading failed; the memo is of no use then.
    std::string takeText() {
        forgetEntries();
        return std::exchange(m_text, {});
    }

private:
    std::string m_text;
    // Each row's entry text, within m_text; and the rows of the entries that lead with their id.
    std::vector<std::string_view> m_entries;
    // The toolkit's table keeps its entries in a few blocks rather than one allocation each: it is built
    // and let go of at every poll.
    QHash<QByteArrayView, qsizetype> m_rowsById;
    QList<TrackerInfo> m_records;
};

namespace {

// One pass over the text: the members of each record are matched by key as they come, each value read by
// the field's own codec (texts and lists of texts directly, the rest through a scalar value). A member
// that appears twice takes its last value, a null one gives the field's default, unknown members are
// checked and skipped: all as the record reader does with the parsed document. Anything else stops the
// reading, and the caller leaves the text to that reader.
class ConnectionListReader {
public:
    explicit ConnectionListReader(std::string_view text, const ConnectionListMemo* previous = nullptr,
                                  ConnectionListMemo* next = nullptr)
        : m_in(text)
        , m_previous(previous)
        , m_next(next) {}

    // The entries read from their text so far; the others were taken over from the reading before.
    qsizetype entriesRead() const { return m_entriesRead; }

    std::optional<QList<TrackerInfo>> read() {
        QList<TrackerInfo> list;
        m_in.skipSpace();
        const bool read = object(1, [&](std::string_view key, int depth) {
            if (key != "connections")
                return skip(depth);
            list = QList<TrackerInfo>();
            // A list named twice counts with its last value, as in the record reader.
            if (m_next)
                m_next->forgetEntries();
            if (m_in.peek() == 'n')
                return m_in.word("null");
            return connections(list, depth + 1);
        });
        m_in.skipSpace();
        if (!read || !m_in.atEnd())
            return std::nullopt;
        return list;
    }

private:
    // The members of an object at `depth` (the containers around it, itself included), each handed to
    // `member` with the depth of its value's surroundings.
    template <typename Member> bool object(int depth, Member member) {
        if (depth > kMaxJsonDepth || !m_in.pass('{'))
            return false;
        m_in.skipSpace();
        if (m_in.pass('}'))
            return true;
        while (true) {
            if (m_in.peek() != '"' || !m_in.string(m_key))
                return false;
            m_in.skipSpace();
            if (!m_in.pass(':'))
                return false;
            m_in.skipSpace();
            if (!member(std::string_view(m_key), depth))
                return false;
            if (!m_in.endOfMember('}'))
                return m_in.closed();
        }
    }

    // The elements of an array at `depth`, each handed to `element`.
    template <typename Element> bool array(int depth, Element element) {
        if (depth > kMaxJsonDepth || !m_in.pass('['))
            return false;
        m_in.skipSpace();
        if (m_in.pass(']'))
            return true;
        while (true) {
            m_in.skipSpace();
            if (!element())
                return false;
            if (!m_in.endOfMember(']'))
                return m_in.closed();
        }
    }

    bool connections(QList<TrackerInfo>& list, int depth) {
        // A list is about as long as the one before.
        if (m_previous) {
            list.reserve(m_previous->size());
            if (m_next)
                m_next->reserve(m_previous->size());
        }
        // The row of the list before that the next entry is expected to repeat: the one after the last
        // taken over.
        qsizetype expected = 0;
        return array(depth, [&] {
            const char* const begin = m_in.position();
            // The same text gives the same record, or fails the same way: one read before is taken over.
            if (const std::optional<qsizetype> row =
                    m_previous && m_in.peek() == '{' ? m_previous->match(begin, m_in.end(), expected) : std::nullopt) {
                const std::string_view entry = m_previous->entry(*row);
                list.append(m_previous->record(*row));
                m_in.moveTo(begin + entry.size());
                remember(std::string_view(begin, entry.size()));
                expected = *row + 1;
                return true;
            }
            ++expected;
            ++m_entriesRead;
            if (!connection(list.emplace_back(), depth + 1))
                return false;
            remember(std::string_view(begin, static_cast<std::size_t>(m_in.position() - begin)));
            return true;
        });
    }

    void remember(std::string_view entry) {
        if (m_next)
            m_next->remember(entry);
    }

    bool connection(TrackerInfo& info, int depth) {
        enum Required : unsigned { id = 1, start = 2, metadata = 4, chains = 8, rule = 16, rulePayload = 32 };
        constexpr unsigned all = id | start | metadata | chains | rule | rulePayload;
        unsigned found = 0;
        const auto required = [&](Required which, bool read) {
            found |= which;
            return read;
        };
        const bool read = object(depth, [&](std::string_view key, int at) {
            // A required member that is null fails in the record reader.
            const bool isNull = m_in.peek() == 'n';
            if (key == "id")
                return !isNull && required(id, text(info.id));
            if (key == "upload")
                return field<codec::Truncating<qint64>>(info.upload, at);
            if (key == "download")
                return field<codec::Truncating<qint64>>(info.download, at);
            if (key == "start")
                return !isNull && required(start, startTime(info.start));
            if (key == "metadata")
                return !isNull && required(metadata, readMetadata(info.metadata, at + 1));
            if (key == "chains")
                return !isNull && required(chains, texts(info.chains, at + 1));
            if (key == "rule")
                return !isNull && required(rule, text(info.rule));
            if (key == "rulePayload")
                return !isNull && required(rulePayload, text(info.rulePayload));
            if (key == "downloadSpeed")
                return field<codec::Truncating<std::optional<qint64>>>(info.downloadSpeed, at);
            if (key == "uploadSpeed")
                return field<codec::Truncating<std::optional<qint64>>>(info.uploadSpeed, at);
            return skip(at);
        });
        return read && found == all;
    }

    bool readMetadata(Metadata& metadata, int depth) {
        // The members that are plain texts.
        static constexpr std::pair<std::string_view, QString Metadata::*> kTexts[] = {
            {"network", &Metadata::network},
            {"sourceIP", &Metadata::sourceIP},
            {"sourcePort", &Metadata::sourcePort},
            {"destinationIP", &Metadata::destinationIP},
            {"destinationPort", &Metadata::destinationPort},
            {"host", &Metadata::host},
            {"process", &Metadata::process},
            {"processPath", &Metadata::processPath},
            {"remoteDestination", &Metadata::remoteDestination},
            {"destinationIPASN", &Metadata::destinationIPASN},
            {"sourceIPASN", &Metadata::sourceIPASN},
            {"specialRules", &Metadata::specialRules},
            {"specialProxy", &Metadata::specialProxy},
        };
        metadata = Metadata();
        return object(depth, [&](std::string_view key, int at) {
            for (const auto& [name, member] : kTexts)
                if (key == name)
                    return text(metadata.*member);
            if (key == "uid")
                return field<codec::Truncating<qint64>>(metadata.uid, at);
            if (key == "dnsMode")
                return field<JsonCodec<std::optional<DnsMode>>>(metadata.dnsMode, at);
            if (key == "sourceGeoIP")
                return texts(metadata.sourceGeoIP, at + 1);
            if (key == "destinationGeoIP")
                return texts(metadata.destinationGeoIP, at + 1);
            return skip(at);
        });
    }

    // A null value: the field takes its default.
    template <typename T> bool null(T& out) {
        out = T();
        return m_in.word("null");
    }

    bool text(QString& out) {
        if (m_in.peek() == 'n')
            return null(out);
        if (m_in.peek() != '"' || !m_in.string(m_text))
            return false;
        out = fromStd(m_text);
        return true;
    }

    // A list of texts, its array at `depth`.
    bool texts(QList<QString>& out, int depth) {
        if (m_in.peek() == 'n')
            return null(out);
        out = QList<QString>();
        return array(depth, [&] {
            if (m_in.peek() != '"' || !m_in.string(m_text))
                return false;
            out.append(fromStd(m_text));
            return true;
        });
    }

    // Connections opened together share their start text; it is read once for them.
    bool startTime(QDateTime& out) {
        if (m_in.peek() != '"' || !m_in.string(m_text))
            return false;
        if (!m_lastStart || m_text != m_lastStartText) {
            m_lastStartText = m_text;
            m_lastStart = QDateTime::fromString(fromStd(m_text).trimmed(), Qt::ISODateWithMs);
        }
        if (!m_lastStart->isValid())
            return false;
        out = *m_lastStart;
        return true;
    }

    // Any other field, by its own codec from the value read at `depth`.
    template <typename Codec, typename T> bool field(T& out, int depth) {
        if (m_in.peek() == 'n')
            return null(out);
        if (!m_in.value(m_value, depth))
            return false;
        try {
            out = Codec::read(m_value);
        } catch (const JsonReadError&) {
            return false;
        }
        return true;
    }

    bool skip(int depth) { return m_in.value(m_value, depth); }

    detail::PlainReader m_in;
    const ConnectionListMemo* m_previous;
    ConnectionListMemo* m_next;
    qsizetype m_entriesRead = 0;
    // Reused for every key, text and value, so that reading them allocates only what the records keep.
    std::string m_key;
    std::string m_text;
    Json m_value;
    std::string m_lastStartText;
    std::optional<QDateTime> m_lastStart;
};

} // namespace

std::optional<QList<TrackerInfo>> readConnectionListDirectly(std::string_view utf8) {
    return ConnectionListReader(utf8).read();
}

std::optional<ConnectionListReading> readConnectionListReusing(std::string& utf8,
                                                               std::shared_ptr<const ConnectionListMemo> previous) {
    auto memo = std::make_shared<ConnectionListMemo>(std::move(utf8));
    ConnectionListReader reader(memo->text(), previous.get(), memo.get());
    std::optional<QList<TrackerInfo>> read = reader.read();
    if (!read) {
        utf8 = memo->takeText();
        return std::nullopt;
    }
    memo->keepRecords(*read);
    return ConnectionListReading{std::move(*read), std::move(memo), reader.entriesRead()};
}

} // namespace velyn
