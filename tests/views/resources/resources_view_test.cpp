/*
 * Runs the page of geo data files over a temporary home folder and checks its rows, syncs and
 * address dialogs. A row takes its size and age from the file in that folder and its address from
 * the settings in the container. Its Sync goes through the guarded runner to the recorded service
 * and then reads the file again, while its Edit writes the address back to the settings. Tests
 * either write a file before the page is shown or cause a new read afterwards, and they use the
 * gate to look at the page in the middle of a sync.
 */
#include "views/config/settings_page_fixture.h"

#include "common/error_text.h"
#include "models/clash_config.h"
#include "resources/geo_url_dialog.h"
#include "resources/resources_services.h"
#include "resources/resources_view.h"
#include "widgets/cards/common_chip.h"
#include "widgets/cards/common_circle_loading.h"
#include "widgets/input_dialog.h"
#include "widgets/scroll.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>

namespace velyn::test {
namespace {

// The page's services over a temporary home folder. Each sync is recorded and answered with `syncFailure`
// (none: done), after `syncGate` when one is set. The guarded runner records what it would show.
class FakeResourcesServices final : public ResourcesServices {
public:
    QCoro::Task<QString> homeDirPath() override {
        const QString path = home; // a copy: the task's result is moved out of what it returns
        co_return path;
    }
    // The request is recorded before any wait, so a test can check it while the sync is still
    // held.
    QCoro::Task<void> updateGeoData(UpdateGeoDataParams params) override {
        syncs.push_back(params);
        if (syncGate) {
            // The copy lives in the coroutine's own frame, so the wait does not depend on the
            // optional member still holding the same gate.
            const Completer<void> wait = *syncGate;
            co_await wait;
        }
        // Read after the wait, so a failure set while the sync is held still counts.
        if (syncFailure)
            throw UserFacingError(*syncFailure);
    }
    // True when the action ran to its end, false when it failed and the failure was recorded. The
    // action is taken by value, which keeps it alive for as long as the coroutine waits on it.
    QCoro::Task<bool> safeRun(std::function<QCoro::Task<void>()> action, SafeRunOptions options) override {
        silences << options.silence;
        try {
            co_await action();
            co_return true;
        } catch (...) {
            // Comes before the recording, so an action that ended because its owner went away is
            // passed on and does not count as an error shown to the user.
            rethrowIfOwnerGone();
            shown << zhError(std::current_exception());
        }
        co_return false;
    }

    QString home;
    std::vector<UpdateGeoDataParams> syncs;
    std::optional<QString> syncFailure;
    // One gate serves all the syncs that wait on it, so a single complete() releases each of them.
    std::optional<Completer<void>> syncGate;
    // One entry for each guarded run, added before the action starts.
    QList<bool> silences;
    QStringList shown;
};

class ResourcesViewTest : public SettingsPageTest {
protected:
    void SetUp() override {
        SettingsPageTest::SetUp();
        // Set before any page exists, because the page asks for the folder when it looks up its
        // files.
        services.home = homeDir.path();
    }

    // A file of `size` bytes last changed `age` before the wall clock's now.
    void writeFile(const QString& name, qint64 size, std::chrono::seconds age) {
        QFile file(QDir(homeDir.path()).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(size, 'g'));
        // Written out first: data flushed by the close would stamp the file again.
        ASSERT_TRUE(file.flush());
        // A positive age lies in the past, so 300 seconds gives a file of five minutes ago; a
        // negative one puts the stamp ahead of the clock.
        const QDateTime changed = wallClock.nowLocal().addSecs(-age.count());
        ASSERT_TRUE(file.setFileTime(changed, QFileDevice::FileModificationTime));
        file.close();
    }
    ResourcesView* showPage() {
        page = show(new ResourcesView(container, services));
        // The folder's path comes from a coroutine, so pending work is run before a test reads the
        // facts.
        flush();
        return page;
    }
    // Needs a page on show: showPage() sets the pointer this goes through.
    GeoDataListItem* row(const QString& label) const { return page->item(label); }
    // Null when no dialog of this kind came up, so callers check the result before using it.
    UpdateGeoUrlFormDialog* openEdit(GeoDataListItem* item) {
        click(item->editChip());
        settle();
        return dialogContent<UpdateGeoUrlFormDialog>();
    }

    QTemporaryDir homeDir;
    FakeResourcesServices services;
    ResourcesView* page = nullptr;
};

TEST_F(ResourcesViewTest, ShowsTheFourFilesWithTheirFactsAndAddresses) {
    // Sizes count in steps of 1024: 1536 / 1024 is 1.5KB, and 5452595 / 1048576 rounds to 5.2MB.
    // No file is written for MMDB, which makes it the missing one.
    writeFile(QStringLiteral("GEOIP.dat"), 1536, std::chrono::hours(24 * 3));
    writeFile(QStringLiteral("GEOSITE.dat"), 5452595, std::chrono::minutes(5));
    writeFile(QStringLiteral("ASN.mmdb"), 200, std::chrono::seconds(10));
    showPage();

    QStringList labels;
    for (GeoDataListItem* item : page->items())
        labels << item->geoItem().label + QLatin1Char('/') + item->geoItem().key + QLatin1Char('/') +
                      item->geoItem().fileName;
    EXPECT_EQ(labels, (QStringList{"GEOIP/geoip/GEOIP.dat", "GEOSITE/geosite/GEOSITE.dat",
                                   "MMDB/mmdb/GEOIP.metadb", "ASN/asn/ASN.mmdb"}));

    EXPECT_EQ(row("GEOIP")->factsLine()->text(), QStringLiteral("1.5KB  ·  3 days ago"));
    EXPECT_EQ(row("GEOSITE")->factsLine()->text(), QStringLiteral("5.2MB  ·  5 minutes ago"));
    EXPECT_EQ(row("ASN")->factsLine()->text(), QStringLiteral("200B  ·  Just now"));
    // No file: a blank line that keeps its height, the address and both chips.
    GeoDataListItem* missing = row("MMDB");
    EXPECT_EQ(missing->factsLine()->text(), QString());
    EXPECT_GT(missing->factsLine()->height(), 0);
    EXPECT_EQ(missing->urlLine()->text(), GeoXUrl{}.mmdb);
    EXPECT_TRUE(missing->editChip()->isVisible());
    EXPECT_TRUE(missing->syncChip()->isVisible());
    // Outside texts are never markup.
    EXPECT_EQ(missing->urlLine()->textFormat(), Qt::PlainText);
    EXPECT_EQ(missing->factsLine()->textFormat(), Qt::PlainText);
}

TEST_F(ResourcesViewTest, SyncSendsTheRowsTypeAndFileAndRereadsTheFacts) {
    showPage();
    GeoDataListItem* mmdb = row("MMDB");
    EXPECT_EQ(mmdb->factsLine()->text(), QString());
    // Set before the click, so the sync stops halfway and the row's progress can be seen.
    services.syncGate.emplace();
    click(mmdb->syncChip());
    ASSERT_EQ(services.syncs.size(), 1u);
    EXPECT_EQ(services.syncs[0].geoType, "MMDB");
    EXPECT_EQ(services.syncs[0].geoName, "GEOIP.metadb");
    EXPECT_EQ(services.silences, QList<bool>{false});
    // While it runs the row shows progress in place of Sync, and another row can sync meanwhile.
    EXPECT_TRUE(mmdb->isUpdating());
    EXPECT_FALSE(mmdb->syncChip()->isVisible());
    EXPECT_TRUE(mmdb->syncProgress()->isVisible());
    // Called directly, as the hidden chip can no longer be clicked. The count of two below is this
    // row's first sync and the ASN row's, with no third.
    mmdb->handleUpdateGeoDataItem(); // a second sync of the same row does nothing
    click(row("ASN")->syncChip());
    EXPECT_EQ(services.syncs.size(), 2u);

    // The core wrote the file meanwhile.
    writeFile(QStringLiteral("GEOIP.metadb"), 2048, std::chrono::hours(2));
    services.syncGate->complete();
    flush();
    EXPECT_FALSE(mmdb->isUpdating());
    EXPECT_TRUE(mmdb->syncChip()->isVisible());
    EXPECT_FALSE(mmdb->syncProgress()->isVisible());
    EXPECT_EQ(mmdb->factsLine()->text(), QStringLiteral("2KB  ·  2 hours ago"));
    EXPECT_TRUE(services.shown.isEmpty());
}

TEST_F(ResourcesViewTest, AFailedSyncIsShownAndStillRereadsTheFacts) {
    showPage();
    GeoDataListItem* geoip = row("GEOIP");
    services.syncFailure = QStringLiteral("核心未响应，数据未更新，请确认核心正在运行后重试");
    // Stamped ahead of the clock: it reads as new rather than as no age at all.
    writeFile(QStringLiteral("GEOIP.dat"), 10, std::chrono::hours(-1));
    click(geoip->syncChip());
    EXPECT_EQ(services.shown, QStringList{*services.syncFailure});
    EXPECT_FALSE(geoip->isUpdating());
    EXPECT_TRUE(geoip->syncChip()->isVisible());
    EXPECT_EQ(geoip->factsLine()->text(), QStringLiteral("10B  ·  Just now"));
}

TEST_F(ResourcesViewTest, ARowThatGoesDuringItsSyncIsLeftAlone) {
    showPage();
    services.syncGate.emplace();
    click(row("GEOSITE")->syncChip());
    delete page;
    // row() goes through this pointer, so it must not be left on the deleted page.
    page = nullptr;
    flush();
    // The sync now resumes with its row gone. It must end without touching the row and without an
    // error being shown.
    services.syncGate->complete();
    flush();
    EXPECT_TRUE(services.shown.isEmpty());
}

TEST_F(ResourcesViewTest, EditStoresAValidAddressForItsOwnKeyAlone) {
    showPage();
    const GeoXUrl before = patch().geoXUrl;
    GeoDataListItem* geosite = row("GEOSITE");
    UpdateGeoUrlFormDialog* dialog = openEdit(geosite);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->field()->text(), before.geosite);
    // The shown address is the default: no Reset.
    EXPECT_EQ(dialogButton(QStringLiteral("reset")), nullptr);
    // Enter starts a new line; the text is stored as typed, line break and blanks included.
    typeInto(dialog->field(), QStringLiteral("ftp://mirror.example/geo site.dat"));
    // Enter must not submit: the dialog stays open, and the text typed next lands on a second
    // line.
    pressEnter(dialog->field());
    QTest::keyClicks(dialog->field()->editor(), QStringLiteral("?v=2"));
    flush();
    EXPECT_TRUE(anyDialogOpen());
    click(dialogButton(QStringLiteral("submit")));
    settle();
    const QString expected = QStringLiteral("ftp://mirror.example/geo site.dat\n?v=2");
    EXPECT_EQ(patch().geoXUrl.geosite, expected);
    // The four addresses are stored together in one value, so the other three are checked to have
    // kept theirs.
    EXPECT_EQ(patch().geoXUrl.geoip, before.geoip);
    EXPECT_EQ(patch().geoXUrl.mmdb, before.mmdb);
    EXPECT_EQ(patch().geoXUrl.asn, before.asn);
    EXPECT_EQ(geosite->urlLine()->text(), expected);
    EXPECT_TRUE(messages.questions.empty());

    // Now it differs from the default: Reset brings the default back, for this row alone.
    ASSERT_NE(openEdit(geosite), nullptr);
    click(dialogButton(QStringLiteral("reset")));
    settle();
    // The whole set is compared again, which shows that Reset restored this address and left its
    // neighbours alone.
    EXPECT_EQ(patch().geoXUrl, before);
}

TEST_F(ResourcesViewTest, EditRefusesAnAddressWithoutAKnownScheme) {
    showPage();
    const ClashConfig before = patch();
    // The scheme must stand at the very start and in lower case. The first text has a blank before
    // it, the second has it in capitals and the third has none; nothing is trimmed or lowered to
    // make them fit.
    for (const QString& typed :
         {QStringLiteral(" https://mirror.example/a.dat"), QStringLiteral("HTTPS://mirror.example/a.dat"),
          QStringLiteral("mirror.example")}) {
        SCOPED_TRACE(typed.toStdString());
        // Cleared on each pass, so the single message expected below belongs to this text and not
        // to an earlier one.
        messages.questions.clear();
        UpdateGeoUrlFormDialog* dialog = openEdit(row("ASN"));
        ASSERT_NE(dialog, nullptr);
        typeInto(dialog->field(), typed);
        click(dialogButton(QStringLiteral("submit")));
        settle();
        EXPECT_EQ(patch(), before);
        ASSERT_EQ(messages.questions.size(), 1u);
        EXPECT_EQ(messages.questions[0].message, QStringLiteral("链接格式不正确"));
        EXPECT_EQ(messages.questions[0].title, std::optional<QString>("ASN"));
    }
}

TEST_F(ResourcesViewTest, EditWithNothingNewStoresNothingAndAnEmptyFieldKeepsTheDialogOpen) {
    showPage();
    int changes = 0;
    // Kept in a variable because listening lasts as long as the subscription does. It counts each
    // change to these settings, whichever field it touches.
    const Subscription counting = container.listen(
        patchClashConfigProvider, [&](const ClashConfig&, const ClashConfig&) { ++changes; });
    UpdateGeoUrlFormDialog* dialog = openEdit(row("GEOIP"));
    ASSERT_NE(dialog, nullptr);
    typeInto(dialog->field(), QString());
    click(dialogButton(QStringLiteral("submit")));
    settle();
    EXPECT_TRUE(anyDialogOpen());

    // The dialog from before is still open and is used again. This is the default address, already
    // in force, so submitting closes the dialog but changes nothing.
    typeInto(dialog->field(), GeoXUrl{}.geoip);
    click(dialogButton(QStringLiteral("submit")));
    settle();
    EXPECT_FALSE(anyDialogOpen());
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(messages.questions.empty());

    ASSERT_NE(openEdit(row("GEOIP")), nullptr);
    // The third way out, closing without submitting, must store nothing either.
    dismissTop();
    EXPECT_EQ(changes, 0);
}

TEST_F(ResourcesViewTest, AnAddressChangedElsewhereShowsAndRereadsTheFacts) {
    showPage();
    GeoDataListItem* asn = row("ASN");
    EXPECT_EQ(asn->factsLine()->text(), QString());
    // Writing the file alone tells the page nothing; the address change below is what makes the
    // row read it. An age of 40 days shows as one month.
    writeFile(QStringLiteral("ASN.mmdb"), 4096, std::chrono::hours(24 * 40));
    setPatch([](ClashConfig config) {
        config.geoXUrl.asn = QStringLiteral("https://mirror.example/asn.mmdb");
        return config;
    });
    flush();
    EXPECT_EQ(asn->urlLine()->text(), "https://mirror.example/asn.mmdb");
    EXPECT_EQ(asn->factsLine()->text(), QStringLiteral("4KB  ·  1 month ago"));
}

TEST_F(ResourcesViewTest, ALongAddressGrowsTheFieldToItsFiveLinesAndScrollsWithTheProgramsBar) {
    // 366 characters with a run of 260 equal letters in the middle, so the text has to break
    // inside a word to fit the field's width.
    const QString longAddress = QStringLiteral("https://mirror.example/geo/") +
                                QString(260, QLatin1Char('a')) + QStringLiteral("/geosite.dat?token=") +
                                QString(60, QLatin1Char('b'));
    setPatch([&](ClashConfig config) {
        config.geoXUrl.geosite = longAddress;
        return config;
    });
    showPage();
    UpdateGeoUrlFormDialog* dialog = openEdit(row("GEOSITE"));
    ASSERT_NE(dialog, nullptr);
    OutlinedField& field = *dialog->field();
    QPlainTextEdit& editor = *field.editor();
    EXPECT_EQ(field.shownLines(), UpdateGeoUrlFormDialog::kMaxLines);
    // The text lines plus 2 pixels: with a line spacing of 17, five lines give 87.
    EXPECT_EQ(editor.height(), UpdateGeoUrlFormDialog::kMaxLines * editor.fontMetrics().lineSpacing() + 2);
    EXPECT_NE(qobject_cast<CommonScrollBar*>(editor.verticalScrollBar()), nullptr) << "the stock arrow bar";
    EXPECT_EQ(editor.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);

    // A short one keeps one line.
    editor.setPlainText(QStringLiteral("https://a.example/g.dat"));
    flush();
    EXPECT_EQ(field.shownLines(), 1);
}

} // namespace
} // namespace velyn::test
