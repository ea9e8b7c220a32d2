/*
 * Runs ProfileExtension's save, update and copy operations on one profile and compares what each
 * returns or throws with what is left on disk. Downloads are answered by the fixture's services(),
 * which also notes each address, while the check stays the standard one unless a test replaces
 * validate. A refused save or update must leave the earlier bytes readable through fileContent()
 * and nothing in temporaryFiles(). Tests that load other languages end by loading English again,
 * since the loaded catalogue would outlast them.
 */
#include "setup_fixture.h"

#include "account_rig.h"
#include "common/clock.h"
#include "common/error_text.h"
#include "config_build/profile_extension.h"
#include "storage/temp_home.h"

#include <QDirIterator>
#include <QFileInfo>

namespace velyn::test {
namespace {

// The profile file operations against the stand-in core's check, with downloads answered here.
class ProfileFilesTest : public ControllerFixture {
protected:
    // Takes the standard services and swaps only the download, so a test that needs another check
    // sets validate on the result.
    ProfileFileServices services(HttpHeaders headers, QByteArray body) {
        ProfileFileServices result = ProfileFileServices::standard();
        // A coroutine lambda's captures live in the closure, not in the coroutine's frame, so the
        // services object must exist until the task ends. A temporary passed inside an await(...)
        // expression does, because it lives to the end of that expression.
        result.download = [this, headers, body](QString url) -> QCoro::Task<HttpResponse> {
            downloads << url;
            HttpResponse response;
            response.status = 200;
            response.headers = headers;
            response.body = body;
            co_return response;
        };
        return result;
    }

    // Each call builds an equal value, so a test can compare a result with a second call. The
    // selected node is there to show that an update keeps the user's choice.
    Profile profile(QString label = {}, QString url = {}) const {
        Profile p;
        p.id = kProfileId;
        p.label = std::move(label);
        p.url = std::move(url);
        p.selectedMap.insert(QStringLiteral("Proxy"), QStringLiteral("node-a"));
        return p;
    }

    // The marker text keeps a file that can't be opened apart from an empty one, which reads as
    // QByteArray().
    QByteArray fileContent() const {
        QFile file(profilePath(kProfileId));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    // Every file under the system's temporary folder, the program's own folder included.
    QStringList temporaryFiles() const {
        QStringList files;
        // Without QDir::Hidden the iterator would pass over dot files and hidden folders, and a
        // leftover there would go unseen.
        QDirIterator it(dir("tmp"), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next();
        return files;
    }

    // Addresses in the order they were asked for, gathered over the whole test.
    QStringList downloads;
};

TEST_F(ProfileFilesTest, AnAcceptedTextReplacesTheFilePrivatelyAndStampsTheProfile) {
    ManualClock clock = ManualClock::atMillis(1700000123000);
    // Declared after the clock it is given, so it is destroyed first, while that clock still
    // exists.
    ScopedClock scoped(clock);
    const QByteArray text = profileText(7890).toUtf8();

    const Profile saved = await(ProfileExtension::saveFile(profile(QStringLiteral("Mine")), text));

    EXPECT_EQ(fileContent(), text);
    EXPECT_EQ(QFileInfo(profilePath(kProfileId)).permissions() &
                  (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteOther),
              QFileDevice::Permissions());
    EXPECT_EQ(saved.lastUpdateDate->toMSecsSinceEpoch(), 1700000123000);
    // With the stamp cleared, the whole profile must equal the one passed in, so the date is the
    // only field the save may change.
    EXPECT_EQ(with(saved, &Profile::lastUpdateDate, std::optional<QDateTime>()),
              profile(QStringLiteral("Mine")));
    EXPECT_TRUE(temporaryFiles().isEmpty()) << temporaryFiles().join(' ').toStdString();
}

TEST_F(ProfileFilesTest, ARejectedTextLeavesTheStoredFileAndNoTemporaryFile) {
    const QByteArray stored = profileText(7890).toUtf8();
    // Gives the rejected texts a stored file they could damage.
    await(ProfileExtension::saveFile(profile(), stored));
    // Three ways to be no profile: no text at all, a list where a map is needed at the top, and a
    // number where a proxy's map is needed.
    for (const QByteArray& rejected :
         {QByteArray(), QByteArray("- just\n- a list\n"), QByteArray("proxies:\n  - 42\n")}) {
        try {
            await(ProfileExtension::saveFile(profile(), rejected));
            ADD_FAILURE() << "accepted: " << rejected.toStdString();
        } catch (const std::runtime_error& error) {
            EXPECT_FALSE(QString::fromUtf8(error.what()).isEmpty());
        }
        // Compared after every rejected text, so a damaged file is tied to the text that caused
        // it.
        EXPECT_EQ(fileContent(), stored);
        EXPECT_TRUE(temporaryFiles().isEmpty()) << temporaryFiles().join(' ').toStdString();
    }
}

TEST_F(ProfileFilesTest, ADownloadWaitsForItsCheckInThePrivateFolderAndLeavesNothingWhateverTheOutcome) {
    // Read before the cases so that the check below can compare the folder without waiting for it.
    const QString folder = await(appPath().tempDirPath());
    struct Case {
        const char* what;
        std::function<QString()> check; // the check's verdict: empty accepts, a text rejects
        bool saved;
    };
    // A verdict with text and a check that throws take different paths out of the update, and both
    // must clean up.
    const Case cases[] = {
        {"accepted", [] { return QString(); }, true},
        {"rejected", [] { return QStringLiteral("not a profile"); }, false},
        {"the check failed", []() -> QString { throw std::runtime_error("the core is gone"); }, false},
    };
    for (const Case& c : cases) {
        QString checked;
        ProfileFileServices withCheck = services({}, profileText(7890).toUtf8());
        // The expectations sit inside the check because the waiting file exists only around that
        // moment. They are EXPECT and not ASSERT, since ASSERT's plain return is not allowed in a
        // coroutine. Capturing by reference works because await finishes within the same turn of
        // the loop.
        withCheck.validate = [&](QString path) -> QCoro::Task<QString> {
            checked = path;
            EXPECT_EQ(QFileInfo(path).absolutePath(), folder) << c.what;
            EXPECT_EQ(permissionsOf(path), ownerOnlyFile()) << c.what;
            // A folder needs the execute bit for its owner to reach the files in it, so it has one
            // bit more than the file.
            EXPECT_EQ(permissionsOf(folder), ownerOnlyFile() | QFileDevice::ExeOwner) << c.what;
            co_return c.check();
        };
        bool saved = true;
        try {
            await(ProfileExtension::update(profile({}, QStringLiteral("http://127.0.0.1:9/sub")), withCheck));
        } catch (const std::runtime_error&) {
            saved = false;
        }
        EXPECT_EQ(saved, c.saved) << c.what;
        // Proves that the check ran; if it had been skipped, its expectations would have been
        // skipped too.
        EXPECT_FALSE(checked.isEmpty()) << c.what;
        EXPECT_TRUE(temporaryFiles().isEmpty()) << c.what << ": " << temporaryFiles().join(' ').toStdString();
    }

    // A download that fails writes nothing at all.
    ProfileFileServices failing = services({}, {});
    failing.download = [](QString) -> QCoro::Task<HttpResponse> {
        throw std::runtime_error("connection refused");
        // Never reached, but it makes the lambda a coroutine, so the exception travels in the task
        // and comes out at await instead of at the call.
        co_return HttpResponse{};
    };
    EXPECT_THROW(await(ProfileExtension::update(profile({}, QStringLiteral("http://127.0.0.1:9/sub")), failing)),
                 std::runtime_error);
    EXPECT_TRUE(temporaryFiles().isEmpty()) << temporaryFiles().join(' ').toStdString();
}

// A subscription of anchors that each repeat the one before nine times, nine levels deep: the core refuses
// it at once, and the user reads in each language that the subscription could not be read, while the core's
// own words go to the log.
TEST_F(ProfileFilesTest, ASubscriptionOfNestedAliasesIsToldAsUnreadableWithTheCoresWordsInTheLog) {
    const QByteArray stored = profileText(7890).toUtf8();
    await(ProfileExtension::saveFile(profile(), stored));
    QByteArray nested = stored + "a0: &a0 \"lol\"\n";
    // Level 1 adds "a1: &a1 [*a0, ...]" with nine aliases, so a1 stands for 9 texts, a2 for 81 and
    // a9 for 9^9 = 387,420,489, while the document grows by only one line a level.
    for (int level = 1; level <= 9; ++level) {
        const QByteArray previous = "*a" + QByteArray::number(level - 1);
        nested += "a" + QByteArray::number(level) + ": &a" + QByteArray::number(level) + " [" +
                  QByteArrayList(9, previous).join(", ") + "]\n";
    }

    LevelLog log;
    std::exception_ptr failure;
    try {
        await(ProfileExtension::saveFile(profile(), nested));
    } catch (const SubscriptionUnreadableError&) {
        // Kept as a pointer because the same failure is read several times below. Only this type
        // is caught; any other exception ends the test as a failure.
        failure = std::current_exception();
    }
    ASSERT_TRUE(failure) << "not refused as unreadable";
    EXPECT_EQ(log.count(QStringLiteral("excessive aliasing"), LogLevel::warning), 1);
    // errorText keeps the core's words, whereas zhError below gives the text for the user.
    EXPECT_TRUE(errorText(failure).contains(QStringLiteral("excessive aliasing"))) << errorText(failure).toStdString();
    EXPECT_EQ(fileContent(), stored);
    EXPECT_TRUE(temporaryFiles().isEmpty()) << temporaryFiles().join(' ').toStdString();

    struct Shown {
        const char* language;
        const char16_t* text;
    };
    const Shown shown[] = {
        {"en", u"The subscription could not be read, so it was not used. Please refresh it later or contact "
               u"customer support."},
        {"zh_CN", u"订阅内容无法读取，未被使用。请稍后刷新订阅或联系客服"},
        {"ja", u"サブスクリプションの内容を読み取れなかったため、使用しませんでした。後で更新するか、サポートにお問い合わせください。"},
        {"ru", u"Не удалось прочитать подписку, поэтому она не используется. Обновите её позже или обратитесь в "
               u"поддержку."},
    };
    for (const Shown& expected : shown) {
        // The failure was thrown before any of these languages was loaded, so its text has to be
        // looked up when it is shown, not when it is thrown.
        AppLocalizations::load(MessageLocale{QString::fromUtf8(expected.language), std::nullopt, std::nullopt});
        EXPECT_EQ(zhError(failure), QString::fromUtf16(expected.text)) << expected.language;
    }
    // The loop ends with Russian loaded.
    AppLocalizations::load(MessageLocale{QStringLiteral("en"), std::nullopt, QStringLiteral("US")});
}

// A check that failed with a library's words, or got no answer from the core: the user reads the
// catalogue's text for what happened, never the text meant for a developer.
TEST_F(ProfileFilesTest, ACheckThatFailedIsToldInTheCataloguesWords) {
    struct Case {
        const char* what;
        QString verdict;
        // A pointer to the catalogue's method, not its text, so that each language loaded later
        // gives its own wording.
        QString (AppLocalizations::*shown)() const;
    };
    const Case cases[] = {
        {"a library's text", QStringLiteral("[json.exception.type_error.302] type must be boolean, but is string"),
         &AppLocalizations::subscriptionUnreadable},
        {"no answer", noReplyText(ActionMethod::validateConfig), &AppLocalizations::coreNoReply},
    };
    for (const char* language : {"zh_CN", "en", "ja", "ru"}) {
        AppLocalizations::load(MessageLocale{QString::fromUtf8(language), std::nullopt, std::nullopt});
        for (const Case& c : cases) {
            ProfileFileServices withCheck = services({}, {});
            const QString verdict = c.verdict;
            withCheck.validate = [verdict](QString) -> QCoro::Task<QString> { co_return verdict; };
            std::exception_ptr failure;
            try {
                // The text is a good profile, so the failure can come only from the verdict set
                // above.
                await(ProfileExtension::saveFile(profile(), profileText(7890).toUtf8(), withCheck));
            } catch (...) {
                failure = std::current_exception();
            }
            ASSERT_TRUE(failure) << c.what;
            EXPECT_EQ(zhError(failure), (appLocalizations().*c.shown)()) << language << ": " << c.what;
            // The raw verdict must not show through: this looks for the library's words and the
            // next line for the action's name, in both cases.
            EXPECT_FALSE(zhError(failure).contains(QStringLiteral("json.exception"))) << c.what;
            EXPECT_FALSE(zhError(failure).contains(QStringLiteral("validateConfig"))) << c.what;
        }
    }
    AppLocalizations::load(MessageLocale{QStringLiteral("en"), std::nullopt, QStringLiteral("US")});
}

TEST_F(ProfileFilesTest, ADownloadNamesTheProfileAndReadsTheSubscriptionFigures) {
    struct Case {
        const char* what;
        QString label;
        HttpHeaders headers;
        QString expectedLabel;
    };
    // The header names differ in case and must be found either way. "  Mine " is trimmed and wins
    // over the file name. A label of spaces counts as blank, filename* goes before filename, and
    // its six percent-coded bytes decode as UTF-8 to two characters.
    const QList<Case> cases = {
        {"own label kept",
         QStringLiteral("  Mine "),
         {{"content-disposition", "attachment; filename=\"other.yaml\""}},
         QStringLiteral("Mine")},
        {"blank label takes the decoded filename*",
         QStringLiteral("  "),
         {{"Content-Disposition",
           "attachment; filename=\"plain.yaml\"; filename*=UTF-8''%E6%9C%BA%E5%9C%BA"}},
         QStringLiteral("机场")},
        {"neither: the identifier", QString(), {}, QString::number(kProfileId)},
    };
    const QByteArray body = profileText(7890).toUtf8();
    for (const Case& c : cases) {
        const Profile saved = await(ProfileExtension::update(
            profile(c.label, QStringLiteral("http://127.0.0.1:9/sub")), services(c.headers, body)));
        EXPECT_EQ(saved.label, c.expectedLabel) << c.what;
        // Without the header the profile holds an empty SubscriptionInfo, not a missing one.
        EXPECT_EQ(saved.subscriptionInfo, SubscriptionInfo{}) << c.what;
        EXPECT_EQ(saved.selectedMap, profile().selectedMap) << c.what;
        EXPECT_EQ(fileContent(), body) << c.what;
    }
    const HttpHeaders withExpiry{
        {"subscription-userinfo", "upload=1; download=2; total=3; expire=1893456000"}};
    const Profile saved = await(ProfileExtension::update(profile(), services(withExpiry, body)));
    // The expected value is read from the same text, so this shows that the header's value arrives
    // whole.
    EXPECT_EQ(saved.subscriptionInfo, SubscriptionInfo::formHString(QStringLiteral(
                                          "upload=1; download=2; total=3; expire=1893456000")));
}

TEST_F(ProfileFilesTest, ARepeatedHeaderIsRefused) {
    HttpHeaders headers;
    // append keeps both entries. Their names differ only in case, so they count as one header with
    // two values.
    headers.append("subscription-userinfo", "expire=1");
    headers.append("Subscription-Userinfo", "expire=2");
    try {
        await(ProfileExtension::update(profile(), services(headers, profileText(7890).toUtf8())));
        ADD_FAILURE() << "a repeated header was accepted";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(QString::fromUtf8(error.what()),
                  QStringLiteral(
                      "\"subscription-userinfo\" header has more than one value, please use Headers[name]"));
    }
    // The refusal comes before anything is stored.
    EXPECT_FALSE(QFile::exists(profilePath(kProfileId)));
}

TEST_F(ProfileFilesTest, OnlyAMissingFileWithAnAddressIsDownloadedAgain) {
    const QString url = QStringLiteral("http://127.0.0.1:9/sub");
    const QByteArray body = profileText(7890).toUtf8();
    // No file, no address: nothing.
    EXPECT_EQ(await(ProfileExtension::checkAndUpdateAndCopy(profile(), services({}, body))), std::nullopt);
    // Asking must not create the file either, or the next call would find one and skip its
    // download.
    EXPECT_FALSE(QFile::exists(profilePath(kProfileId)));
    // No file, an address: downloaded.
    const std::optional<Profile> downloaded =
        await(ProfileExtension::checkAndUpdateAndCopy(profile({}, url), services({}, body)));
    ASSERT_TRUE(downloaded.has_value());
    EXPECT_EQ(fileContent(), body);
    // A file, even an empty one: nothing.
    QFile::resize(profilePath(kProfileId), 0);
    EXPECT_EQ(await(ProfileExtension::checkAndUpdateAndCopy(profile({}, url), services({}, body))),
              std::nullopt);
    // One address after three calls: only the second one downloaded.
    EXPECT_EQ(downloads, QStringList{url});
    // Still empty, so it is the file's existence that decides, not its size.
    EXPECT_EQ(fileContent(), QByteArray());
}

TEST_F(ProfileFilesTest, TheFileIsCreatedEmptyOnRequestAndTheUpdatingKeyNamesTheProfile) {
    // With false the path is only worked out; file() below gives the same path and creates the
    // file.
    EXPECT_EQ(await(ProfileExtension::_getFile(profile(), false)), profilePath(kProfileId));
    EXPECT_FALSE(QFile::exists(profilePath(kProfileId)));
    EXPECT_EQ(await(ProfileExtension::file(profile())), profilePath(kProfileId));
    // A missing file would read as "<missing>", so this also proves that it was created.
    EXPECT_EQ(fileContent(), QByteArray());
    Profile p;
    p.id = 42;
    EXPECT_EQ(ProfileExtension::updatingKey(p), QStringLiteral("profile_42"));
}

} // namespace
} // namespace velyn::test
