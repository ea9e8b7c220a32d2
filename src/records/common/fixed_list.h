#pragma once

#include <QList>

#include <memory>

namespace velyn {

namespace detail {
// One counter for every bounded list of the process, whatever its item type.
quint64 nextFixedListIdentity();
} // namespace detail

// When n is not 0 and the list is longer than n, drops its oldest (front) items so that n remain.
template <typename T> void truncate(QList<T>& list, qsizetype n) {
    if (n != 0 && list.size() > n)
        list.remove(0, list.size() - n);
}

// A list with a capacity that drops its oldest entries: the in-app log lines, the finished requests and
// the traffic samples. `maxLength` 0 means unbounded.
//
// A FixedList behaves like a reference to one list object, not like a value:
// - its items live in shared storage; copying the C++ value copies the reference, so both copies see
//   every add and clear, and they are the same object (equal);
// - `copyWith()` makes a new object over the same storage: it sees the same items, yet it is not equal
//   to the old one. Notifiers rely on this: after changing the list in place they publish the copy, so
//   listeners see a new object while anyone holding the old one still sees the new items;
// - equality is identity: two lists with the same items made separately are not equal.
// Identity is an object number drawn at construction and at copyWith.
template <typename T> class FixedList {
public:
    // Takes over the given items (moved in, not copied) and keeps only the newest `maxLength` of them.
    explicit FixedList(qsizetype maxLength = 0, QList<T> list = {})
        : m_maxLength(maxLength)
        , m_items(std::make_shared<QList<T>>(std::move(list)))
        , m_identity(nextIdentity()) {
        truncate(*m_items, m_maxLength);
    }

    qsizetype maxLength() const { return m_maxLength; }
    qsizetype size() const { return m_items->size(); }
    bool isEmpty() const { return m_items->isEmpty(); }

    void add(T item) {
        m_items->append(std::move(item));
        truncate(*m_items, m_maxLength);
    }

    void clear() { m_items->clear(); }

    // A snapshot of the items, oldest first; later changes to the bounded list do not show in it, and
    // changing it does not touch the bounded list.
    QList<T> list() const { return *m_items; }

    // Counted from the oldest; positions are not checked.
    const T& operator[](qsizetype index) const { return m_items->at(index); }

    FixedList copyWith() const { return FixedList(*this, nextIdentity()); }

    friend bool operator==(const FixedList& a, const FixedList& b) { return a.m_identity == b.m_identity; }

private:
    FixedList(const FixedList& other, quint64 identity)
        : m_maxLength(other.m_maxLength)
        , m_items(other.m_items)
        , m_identity(identity) {}

    static quint64 nextIdentity() { return detail::nextFixedListIdentity(); }

    qsizetype m_maxLength;
    std::shared_ptr<QList<T>> m_items;
    quint64 m_identity;
};

} // namespace velyn
