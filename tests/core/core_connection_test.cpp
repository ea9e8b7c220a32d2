/*
 * Tests how CoreConnection cuts a byte stream into lines, holds input back while paced, gathers
 * output and reports its end. The fixture keeps one end of a Unix socket pair as a plain
 * descriptor and gives the other to the connection, so a test decides exactly which bytes arrive
 * and when. Received lines and end signals are collected in lines and ends. Whatever depends on
 * the socket needs turns of the event loop, by spinUntil() or turns(); checks made without them
 * prove that something happens within the call itself.
 */
#include "core/core_connection.h"

#include "support/async.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLocalSocket>
#include <QStringList>

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <sys/socket.h>
#include <unistd.h>

namespace velyn {
namespace {

using namespace std::chrono_literals;
using test::spinUntil;

// A connection over one end of a socket pair; the test speaks for the core at the other end.
class CoreConnectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        int pair[2];
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
        // Kept apart from the connection's end: the fixture closes this descriptor itself, in
        // coreCloses() or in TearDown().
        m_core = pair[1];
        ::fcntl(m_core, F_SETFL, ::fcntl(m_core, F_GETFL) | O_NONBLOCK);
        auto* socket = new QLocalSocket;
        ASSERT_TRUE(socket->setSocketDescriptor(pair[0]));
        // Long enough that no interval ends during a test: a paced read waits for the pacing to end.
        connection = std::make_unique<CoreConnection>(socket, std::chrono::hours(1));
        QObject::connect(connection.get(), &CoreConnection::lineReceived,
                         [this](const CoreInputLine& line) { lines << line.text; });
        QObject::connect(connection.get(), &CoreConnection::ended, [this] { ++ends; });
    }
    void TearDown() override {
        // The connection goes before the core's end is closed, so that closing cannot send a late
        // signal into the fixture.
        connection.reset();
        if (m_core >= 0)
            ::close(m_core);
    }

    void coreWrites(const QByteArray& bytes) const {
        ASSERT_EQ(::write(m_core, bytes.constData(), static_cast<std::size_t>(bytes.size())), bytes.size());
    }
    void coreCloses() {
        ::close(m_core);
        // Marks the descriptor as closed; TearDown() would otherwise close the same number again,
        // which may belong to something else by then.
        m_core = -1;
    }
    // What the core has received so far.
    QByteArray coreReceived() {
        char buffer[4096];
        ssize_t got = 0;
        // The descriptor is non-blocking, so the loop stops once nothing is waiting. The bytes add
        // up in m_received, which lets a test poll until a total is reached.
        while ((got = ::read(m_core, buffer, sizeof buffer)) > 0)
            m_received.append(buffer, got);
        return m_received;
    }
    // Turns of the event loop with nothing to wait for: whatever the connection would do at once is done.
    static void turns() {
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
    }

    std::unique_ptr<CoreConnection> connection;
    QStringList lines;
    int ends = 0;

private:
    int m_core = -1;
    QByteArray m_received;
};

TEST_F(CoreConnectionTest, EveryLineOfOneReadIsHandedOnInOrder) {
    connection->startReading();
    // Three whole lines and the start of a fourth in one write. The \r before a newline is dropped
    // with it, and the fragment {"d" waits until :4} and its newline complete it.
    coreWrites("{\"a\":1}\n{\"b\":2}\r\n{\"c\":3}\n{\"d\"");
    ASSERT_TRUE(spinUntil([&] { return lines.size() == 3; }));
    EXPECT_EQ(lines, QStringList({"{\"a\":1}", "{\"b\":2}", "{\"c\":3}"}));
    coreWrites(":4}\n");
    ASSERT_TRUE(spinUntil([&] { return lines.size() == 4; }));
    EXPECT_EQ(lines.last(), "{\"d\":4}");
}

TEST_F(CoreConnectionTest, WhatCameBeforeReadingStartsIsHandedOnFirst) {
    coreWrites("first\n");
    turns();
    EXPECT_TRUE(lines.isEmpty());
    connection->startReading();
    // No turn of the event loop lies between, so startReading() itself must hand on what is
    // already buffered; no further signal would come for it.
    EXPECT_EQ(lines, QStringList({"first"}));
}

TEST_F(CoreConnectionTest, UnpacedInputIsReadAsSoonAsItComes) {
    connection->startReading();
    coreWrites("one\n");
    ASSERT_TRUE(spinUntil([&] { return lines.size() == 1; }));
    coreWrites("two\n");
    ASSERT_TRUE(spinUntil([&] { return lines.size() == 2; }));
}

TEST_F(CoreConnectionTest, PacedInputWithinTheIntervalIsHeldAndThenReadInOneGo) {
    connection->startReading();
    connection->setPaced(true);
    coreWrites("one\n");
    ASSERT_TRUE(spinUntil([&] { return lines.size() == 1; })); // the first read: it starts an interval
    coreWrites("two\n");
    turns();
    coreWrites("three\n");
    turns();
    EXPECT_EQ(lines, QStringList({"one"})) << "read again within the interval";
    // Ending the pacing reads at once, within the call: the held lines are there without a turn of
    // the event loop.
    connection->setPaced(false);
    EXPECT_EQ(lines, QStringList({"one", "two", "three"}));
}

TEST_F(CoreConnectionTest, LinesOfOneTurnGoOutTogetherInOrder) {
    connection->startReading();
    EXPECT_TRUE(connection->writeLine("{\"id\":1}"));
    EXPECT_TRUE(connection->writeLine("{\"id\":2}"));
    EXPECT_TRUE(coreReceived().isEmpty()) << "written before the turn ended";
    // Each line is 8 characters and a newline, so two make 18 bytes.
    ASSERT_TRUE(spinUntil([&] { return coreReceived().size() == 18; }));
    EXPECT_EQ(coreReceived(), "{\"id\":1}\n{\"id\":2}\n");
}

TEST_F(CoreConnectionTest, TheCoreClosingHandsOnTheTailAndEndsOnce) {
    connection->startReading();
    connection->setPaced(true);
    coreWrites("one\n");
    ASSERT_TRUE(spinUntil([&] { return lines.size() == 1; }));
    // The last piece has no newline. With the core gone nothing can complete it, so it is handed
    // on as a line of its own.
    coreWrites("two\nunterminated");
    coreCloses();
    turns();
    connection->setPaced(false);
    ASSERT_TRUE(spinUntil([&] { return ends > 0; }));
    EXPECT_EQ(lines, QStringList({"one", "two", "unterminated"}));
    EXPECT_FALSE(connection->isOpen());
    EXPECT_FALSE(connection->writeLine("late"));
    turns();
    EXPECT_EQ(ends, 1);
}

TEST_F(CoreConnectionTest, ClosingFromThisSideDropsTheRestAndEndsAtOnce) {
    connection->startReading();
    connection->setPaced(true);
    coreWrites("one\n");
    ASSERT_TRUE(spinUntil([&] { return lines.size() == 1; }));
    coreWrites("two\n");
    turns();
    // "two" has arrived but is held by the pacing. close() discards it and signals the end before
    // it returns; ending the pacing afterwards must not bring it back.
    connection->close();
    EXPECT_EQ(ends, 1);
    connection->setPaced(false);
    turns();
    EXPECT_EQ(lines, QStringList({"one"}));
    EXPECT_FALSE(connection->writeLine("late"));
}

} // namespace
} // namespace velyn
