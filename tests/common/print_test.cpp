#include "common/clock.h"
#include "common/print.h"

#include "support/async.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QThread>
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace velyn {
namespace {

using namespace std::chrono_literals;

struct RedactionCase {
    const char* name;
    QString line;
    QString expected;
};

void PrintTo(const RedactionCase& c, std::ostream* os) {
    *os << c.name;
}

class Redaction : public ::testing::TestWithParam<RedactionCase> {};

TEST_P(Redaction, MasksSecrets) {
    EXPECT_EQ(CommonPrint::redact(GetParam().line).toStdString(), GetParam().expected.toStdString());
}

const QString kJwt = QStringLiteral("eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.sig-Na_ture");
const QString kRef = QStringLiteral("abcdefghij0123456789"); // 20 characters

INSTANTIATE_TEST_SUITE_P(
    CommonPrint, Redaction,
    ::testing::Values(
        RedactionCase{"AccessTokenUpToAmpersand",
                      "[APP] GET https://h.example/sub?access_token=abc123&flag=1",
                      "[APP] GET https://h.example/sub?access_token=<redacted>&flag=1"},
        RedactionCase{"NameCaseKept", "u?TOKEN=Secret9 Refresh_Token=r1",
                      "u?TOKEN=<redacted> Refresh_Token=<redacted>"},
        RedactionCase{"InsideLongerWord", "monkey=banana", "monkey=<redacted>"},
        RedactionCase{"EveryName", "apikey=a&key=b&sub_token=c&tellun_sub_token=d",
                      "apikey=<redacted>&key=<redacted>&sub_token=<redacted>&tellun_sub_token=<redacted>"},
        RedactionCase{"ValueEndsAtWhiteSpace", "token=abc def\ttoken=x\ty",
                      "token=<redacted> def\ttoken=<redacted>\ty"},
        RedactionCase{"ValueEndsAtUnicodeSpace", QString::fromUtf16(u"token=abc\u3000next"),
                      QString::fromUtf16(u"token=<redacted>\u3000next")},
        RedactionCase{"ValueEndsAtQuoteOrAngle", "key=ab\"c key=ab<c", "key=<redacted>\"c key=<redacted><c"},
        RedactionCase{"QuoteOrAngleFirstNotMasked", "token=\"quoted\" key=<x> apikey=>y",
                      "token=\"quoted\" key=<x> apikey=>y"},
        RedactionCase{"EmptyValueNotMasked", "key=&token= x", "key=&token= x"},
        RedactionCase{"NonAsciiBeforeName", QString::fromUtf16(u"配置key=v1"),
                      QString::fromUtf16(u"配置key=<redacted>")},
        RedactionCase{"JwtAlone", "id " + kJwt + " end", "id <jwt> end"},
        RedactionCase{"JwtIsCaseSensitive", "EYJa.b.c eyj.a.b", "EYJa.b.c eyj.a.b"},
        RedactionCase{"BearerJwtMaskedAsJwt", "Authorization: Bearer " + kJwt, "Authorization: Bearer <jwt>"},
        RedactionCase{"TokenParameterWithJwt", "?token=" + kJwt + "&a=1", "?token=<jwt>&a=1"},
        RedactionCase{"BearerAnyCaseAndSpaces", "BEARER   abc.DEF-ghi_9 rest", "BEARER   <redacted> rest"},
        RedactionCase{"HostingOriginWithPath", "POST https://" + kRef + ".supabase.co/rest/v1/x",
                      "POST <sb>/rest/v1/x"},
        RedactionCase{"HostingOriginWithPort", "http://" + kRef + ".supabase.co:54321/x", "<sb>/x"},
        RedactionCase{"FunctionsPathAfterOrigin", "https://" + kRef + ".supabase.co/functions/v1/login",
                      "<sb>/<edge>/login"},
        RedactionCase{"FunctionsPathAnywhere", "a /functions/v1/b /functions/v1/", "a /<edge>/b /<edge>/"},
        RedactionCase{"ShortReferenceKept", "https://abcdefghij012345678.supabase.co/x",
                      "https://abcdefghij012345678.supabase.co/x"},
        RedactionCase{"UpperCaseReferenceKept", "https://ABCDEFGHIJ0123456789.supabase.co/x",
                      "https://ABCDEFGHIJ0123456789.supabase.co/x"},
        RedactionCase{"ShareLinkRestKept", "https://site.example/api/s/AbC-12_x/clash?flag=1",
                      "https://site.example/api/s/<token>/clash?flag=1"},
        RedactionCase{"SubscriptionTokenRestKept", "GET http://127.0.0.1:18480/sub/Sub-demo_9/clash?flag=1",
                      "GET http://127.0.0.1:18480/sub/<token>/clash?flag=1"},
        RedactionCase{"SubscriptionPathIsCaseSensitive", "/SUB/abc /subs/abc", "/SUB/abc /subs/abc"},
        RedactionCase{"EmailAlone", "signed in as demo@velyn.example", "signed in as <email>"},
        RedactionCase{"EmailWithTagAndSubdomains", "to a.b+tag@mail.co.uk, cc", "to <email>, cc"},
        RedactionCase{"EmailAnyCase", "{\"email\":\"Demo@Velyn.EXAMPLE\"}", "{\"email\":\"<email>\"}"},
        RedactionCase{"EmailUrlEncoded", "?email=demo%40velyn.example&x=1", "?email=<email>&x=1"},
        RedactionCase{"EmailAmongOtherScript", QString::fromUtf16(u"账号demo@velyn.example已登录"),
                      QString::fromUtf16(u"账号<email>已登录")},
        RedactionCase{"EmailInQueryTokenMaskedAsToken", "?token=demo@velyn.example", "?token=<redacted>"},
        RedactionCase{"AtWithoutDomainKept", "user@localhost @here 1@2 a@b.c",
                      "user@localhost @here 1@2 a@b.c"},
        RedactionCase{"NothingToMask", "[APP] rtt=38ms up=1.2KB = plain", "[APP] rtt=38ms up=1.2KB = plain"}),
    [](const auto& info) { return std::string(info.param.name); });

// The literal pre-checks that let most lines skip the patterns must never change the outcome: compare
// against the eight replacements applied to every line unconditionally, over lines built at random from
// the fragments the patterns care about.
QString redactWithoutShortcuts(QString line) {
    using Option = QRegularExpression::PatternOption;
    const QRegularExpression::PatternOptions blind =
        Option::CaseInsensitiveOption | Option::UseUnicodePropertiesOption;
    static const QRegularExpression jwt(
        QStringLiteral(R"(eyJ[A-Za-z0-9_-]+\.[A-Za-z0-9_-]+\.[A-Za-z0-9_-]+)"));
    static const QRegularExpression query(
        QStringLiteral(
            R"((apikey|access_token|refresh_token|sub_token|tellun_sub_token|token|key)=([^&\s"<>]+))"),
        blind);
    static const QRegularExpression origin(
        QStringLiteral(R"(https?://[a-z0-9]{20}\.supabase\.co(:[0-9]+)?)"));
    static const QRegularExpression share(QStringLiteral(R"(/api/s/[A-Za-z0-9_\-]+)"));
    static const QRegularExpression subscription(QStringLiteral(R"(/sub/[A-Za-z0-9_\-]+)"));
    static const QRegularExpression email(
        QStringLiteral(R"([A-Za-z0-9._+\-]+(@|%40)[A-Za-z0-9\-]+(\.[A-Za-z0-9\-]+)*\.[A-Za-z]{2,})"));
    static const QRegularExpression bearer(QStringLiteral(R"((Bearer\s+)([A-Za-z0-9._\-]+))"), blind);
    line.replace(jwt, QStringLiteral("<jwt>"));
    line.replace(query, QStringLiteral(R"(\1=<redacted>)"));
    line.replace(origin, QStringLiteral("<sb>"));
    line.replace(QStringLiteral("/functions/v1/"), QStringLiteral("/<edge>/"));
    line.replace(share, QStringLiteral("/api/s/<token>"));
    line.replace(subscription, QStringLiteral("/sub/<token>"));
    line.replace(email, QStringLiteral("<email>"));
    line.replace(bearer, QStringLiteral(R"(\1<redacted>)"));
    return line;
}

TEST(CommonPrintRedaction, ShortcutsNeverChangeTheOutcome) {
    const QStringList fragments{"key=",
                                "KEY=",
                                "Token=",
                                "access_token=",
                                "apikey",
                                "monkey",
                                "=",
                                "&",
                                " ",
                                "\t",
                                "\"",
                                "<",
                                ">",
                                "abc",
                                "eyJ",
                                "eyJhb",
                                ".",
                                "-x_",
                                "Bearer ",
                                "bEaReR\t",
                                "https://",
                                "http://",
                                "abcdefghij0123456789",
                                ".supabase.co",
                                ":8443",
                                "/functions/v1/",
                                "/api/s/",
                                "/sub/",
                                "@",
                                "%40",
                                "velyn.example",
                                "Zx_9",
                                "/rest",
                                QString::fromUtf16(u"\u212Aey="),
                                QString::fromUtf16(u"\u3000"),
                                QString::fromUtf16(u"配置"),
                                QString::fromUtf16(u"TOK\u0130N=")};
    QRandomGenerator random(20240101);
    for (int sample = 0; sample < 20000; ++sample) {
        QString line;
        const int parts = 1 + random.bounded(16);
        for (int i = 0; i < parts; ++i)
            line += fragments[random.bounded(fragments.size())];
        ASSERT_EQ(CommonPrint::redact(line).toStdString(), redactWithoutShortcuts(line).toStdString())
            << "line: " << line.toStdString();
    }
}

struct Captured {
    LogLevel level;
    QString payload;
    QString dateTime;
    QThread* thread;
};

CommonPrint::InAppSink capturingSink(std::vector<Captured>& into) {
    return [&into](LogLevel level, const QString& payload, const QString& dateTime) {
        into.push_back({level, payload, dateTime, QThread::currentThread()});
    };
}

// Collects what reaches the console (qDebug) while alive.
class ConsoleCapture {
public:
    ConsoleCapture()
        : m_previous(qInstallMessageHandler(&ConsoleCapture::handle)) {
        lines().clear();
    }
    ~ConsoleCapture() { qInstallMessageHandler(m_previous); }
    static QStringList& lines() {
        static QStringList captured;
        return captured;
    }

private:
    static void handle(QtMsgType, const QMessageLogContext&, const QString& message) {
        lines().append(message);
    }
    QtMessageHandler m_previous;
};

TEST(CommonPrint, BeforeAttachLinesReachOnlyTheConsoleRedacted) {
    ConsoleCapture console;
    CommonPrint print;
    print.log(QStringLiteral("GET /x?token=abc"));
    EXPECT_EQ(console.lines(), QStringList{QStringLiteral("[APP] GET /x?token=<redacted>")});

    std::vector<Captured> inApp;
    print.setInAppSink(capturingSink(inApp));
    EXPECT_TRUE(inApp.empty()) << "earlier lines are not replayed";
}

TEST(CommonPrint, AttachedLinesAlsoGoInAppWithLevelAndLocalTime) {
    ConsoleCapture console;
    const qint64 millis = QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9)).toMSecsSinceEpoch() + 456;
    const ManualClock clock = ManualClock::atMillis(millis);
    ScopedClock scoped(clock);

    std::vector<Captured> inApp;
    CommonPrint print;
    print.setInAppSink(capturingSink(inApp));
    print.log(QStringLiteral("hello Bearer abc"), LogLevel::error);
    print.log(QStringLiteral("plain"));

    ASSERT_EQ(inApp.size(), 2u);
    EXPECT_EQ(inApp[0].level, LogLevel::error);
    EXPECT_EQ(inApp[0].payload, QStringLiteral("[APP] hello Bearer <redacted>"));
    EXPECT_EQ(inApp[0].dateTime, QStringLiteral("2024-03-05 07:08:09"));
    EXPECT_EQ(inApp[1].level, LogLevel::info);
    EXPECT_EQ(inApp[1].payload, QStringLiteral("[APP] plain"));
    EXPECT_EQ(console.lines().size(), 2);
}

TEST(CommonPrint, LinesFromAWorkerJoinTheListOnTheMainThread) {
    std::vector<Captured> inApp;
    CommonPrint print;
    print.setInAppSink(capturingSink(inApp));

    std::unique_ptr<QThread> worker(QThread::create([&print] { print.log(QStringLiteral("from worker")); }));
    worker->start();
    worker->wait();

    ASSERT_TRUE(test::spinUntil([&] { return !inApp.empty(); }));
    EXPECT_EQ(inApp[0].payload, QStringLiteral("[APP] from worker"));
    EXPECT_EQ(inApp[0].thread, QThread::currentThread());
}

TEST(CommonPrint, UnhandledErrorsAreLoggedAtWarningLevel) {
    std::vector<Captured> inApp;
    commonPrint().setInAppSink(capturingSink(inApp));
    reportUnhandledError(QStringLiteral("refresh"), std::make_exception_ptr(std::runtime_error("boom")));
    reportUnhandledError(QStringLiteral("poll"), std::make_exception_ptr(42));
    commonPrint().setInAppSink({});

    ASSERT_EQ(inApp.size(), 2u);
    EXPECT_EQ(inApp[0].level, LogLevel::warning);
    EXPECT_EQ(inApp[0].payload, QStringLiteral("[APP] refresh ===> boom"));
    EXPECT_EQ(inApp[1].payload, QStringLiteral("[APP] poll ===> unknown error"));
}

} // namespace
} // namespace velyn
