/*
 * Lists the geo-data files, one row each, and lets a row edit the file's address or have the file
 * updated. The address lives in the patch configuration: an edit writes it there, and the row's
 * watch then shows the new text and reads the file's facts again. The row's coroutines take a
 * lifetime watch before they wait and check it before they touch the row afterwards, because the
 * row may be destroyed meanwhile. Reads of the facts are numbered, so that only the latest one
 * fills the line.
 */
#include "resources/resources_view.h"

#include "common/clock.h"
#include "common/detached.h"
#include "common/error_text.h"
#include "common/extensions.h"
#include "config/setting_icons.h"
#include "l10n/age_description.h"
#include "l10n/app_localizations.h"
#include "models/clash_config.h"
#include "resources/geo_url_dialog.h"
#include "resources/resources_services.h"
#include "state/global_state.h"
#include "state/settings_providers.h"
#include "theme/svg_icon.h"
#include "theme/theme_manager.h"
#include "widgets/cards/common_chip.h"
#include "widgets/cards/common_circle_loading.h"
#include "widgets/common_dialog.h"
#include "widgets/list/list_item.h"
#include "widgets/list/list_view.h"
#include "widgets/scaffold/common_scaffold.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace velyn {

namespace {

struct GeoRowStyle {
    static constexpr int partGap = 4;
    static constexpr int chipsGap = 8;
    static constexpr int chipGap = 8;
    static constexpr int progressSize = 22;
    static constexpr int lightAlpha = 204; // the lighter body text: 80 %
};

// The text "链接格式不正确" is the product's own: shown as it is in every language.
const char* const kBadAddress = "链接格式不正确";

// Keeps only the icon; colour and size arrive with each paint, so a theme change needs no new
// glyph. The width alone sets the rendered size, so the box should be square or the picture is
// stretched. The empty source rectangle means the whole pixmap.
IconGlyph iconGlyph(SettingIcon icon) {
    return [icon](QPainter& painter, const QRectF& box, const QColor& color) {
        const IconSvg svg{TavoIcons::svg(settingIconBody(icon), color, box.width()), box.width()};
        painter.drawPixmap(
            box, renderIcon(svg, painter.device() ? painter.device()->devicePixelRatioF() : 1.0), QRectF());
    };
}

// Wraps by default; the facts line turns that off again to stay on one line.
QLabel* plainLine(QWidget* parent) {
    auto* label = new QLabel(parent);
    // File names, addresses and sizes come from outside: never markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

// Font and colour are copied into the label, so this has to run again after each theme change.
void styleLine(QLabel* label, const QColor& color) {
    const TavoTheme& theme = currentTheme();
    const QFont font = theme.textTheme.bodyMedium.font(ThemeManager::instance().textScale());
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

} // namespace

// Built on the first call and kept until the program ends, so references to the list stay valid.
// The order is the order of the rows. Each entry has three names with separate uses: for "MMDB"
// the label heads the row and goes out as the update's type, the key "mmdb" finds the address, and
// "GEOIP.metadb" is the file on disk.
const QList<GeoItem>& geoItems() {
    static const QList<GeoItem> items{
        {QStringLiteral("GEOIP"), QStringLiteral("geoip"), QStringLiteral("GEOIP.dat")},
        {QStringLiteral("GEOSITE"), QStringLiteral("geosite"), QStringLiteral("GEOSITE.dat")},
        {QStringLiteral("MMDB"), QStringLiteral("mmdb"), QStringLiteral("GEOIP.metadb")},
        {QStringLiteral("ASN"), QStringLiteral("asn"), QStringLiteral("ASN.mmdb")},
    };
    return items;
}

// Goes through the JSON form so that a key held as text can pick a field. A key that is absent or
// does not hold a string gives an empty result, not an error.
QString geoUrlOf(const GeoXUrl& urls, const QString& key) {
    const Json json = toJson(urls);
    const std::string name = key.toStdString();
    if (!json.contains(name) || !json[name].is_string())
        return {};
    return QString::fromStdString(json[name].get<std::string>());
}

// The defaults are those of a freshly constructed GeoXUrl. An empty one becomes nullopt, which
// leaves the edit dialog without Reset.
std::optional<QString> defaultGeoUrlOf(const QString& key) {
    const QString url = geoUrlOf(GeoXUrl{}, key);
    return url.isEmpty() ? std::nullopt : std::optional<QString>(url);
}

// A missing path, a folder and an unreadable file all give nullopt, so the caller has a single
// case for "nothing to show".
std::optional<FileInfo> readFileInfo(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile() || !info.isReadable())
        return std::nullopt;
    FileInfo facts;
    facts.lastModified = info.lastModified();
    facts.size = info.size();
    return facts;
}

// ---- GeoDataListItem --------------------------------------------------------------------------------------

GeoDataListItem::GeoDataListItem(GeoItem item, ProviderContainer& ref, ResourcesServices& services,
                                 QWidget* parent)
    : QWidget(parent)
    , m_item(std::move(item))
    , m_ref(ref)
    , m_services(services) {
    setObjectName(m_item.label);
    const AppLocalizations& l10n = appLocalizations();

    auto* subtitle = new QWidget;
    auto* parts = new QVBoxLayout(subtitle);
    parts->setContentsMargins(0, 0, 0, 0);
    parts->setSpacing(GeoRowStyle::partGap);
    m_facts = plainLine(subtitle);
    m_facts->setObjectName(QStringLiteral("facts"));
    m_facts->setWordWrap(false);
    parts->addWidget(m_facts);
    m_url = plainLine(subtitle);
    m_url->setObjectName(QStringLiteral("url"));
    parts->addWidget(m_url);

    auto* chips = new QWidget(subtitle);
    auto* chipRow = new QHBoxLayout(chips);
    // The column already puts 4 px between its parts; a top margin of 8 - 4 = 4 brings the space
    // above the chips to 8.
    chipRow->setContentsMargins(0, GeoRowStyle::chipsGap - GeoRowStyle::partGap, 0, 0);
    chipRow->setSpacing(GeoRowStyle::chipGap);
    CommonChip::Options editOptions;
    editOptions.avatar = iconGlyph(SettingIcon::edit);
    // The address is read from the label at the press, so the dialog opens with what the row shows
    // then, and updateUrl() compares the answer with that same text.
    m_edit = new CommonChip(
        l10n.edit(), [this] { runDetached(updateUrl(m_url->text()), QStringLiteral("geo address edit")); },
        editOptions, chips);
    m_edit->setObjectName(QStringLiteral("edit"));
    CommonChip::Options syncOptions;
    syncOptions.avatar = iconGlyph(SettingIcon::sync);
    m_sync = new CommonChip(
        l10n.sync(), [this] { runDetached(handleUpdateGeoDataItem(), QStringLiteral("geo data sync")); },
        syncOptions, chips);
    m_sync->setObjectName(QStringLiteral("sync"));
    // Every row has an edit and a sync chip: each tells which file it acts on.
    m_edit->setAccessibleDescription(m_item.label);
    m_sync->setAccessibleDescription(m_item.label);
    m_progress = new CommonCircleLoading(chips);
    m_progress->setObjectName(QStringLiteral("syncProgress"));
    m_progress->setFixedSize(GeoRowStyle::progressSize, GeoRowStyle::progressSize);
    // Hidden from the start: it takes the sync chip's place only while an update runs, see
    // setUpdating().
    m_progress->hide();
    chipRow->addWidget(m_edit);
    chipRow->addWidget(m_sync);
    chipRow->addWidget(m_progress);
    chipRow->addStretch(1);
    parts->addWidget(chips);
    // The subtitle's labels let presses through to the row; the chips take their own.
    subtitle->setAttribute(Qt::WA_TransparentForMouseEvents, false);

    // The minimum height is measured last because it depends on the font that styleLine() has just
    // set.
    const auto applyTheme = [this] {
        const ColorScheme& scheme = currentTheme().scheme;
        styleLine(m_facts, scheme.onSurfaceVariant);
        QColor light = scheme.onSurfaceVariant;
        light.setAlpha(GeoRowStyle::lightAlpha);
        styleLine(m_url, light);
        // The facts line keeps one line's height while it is blank.
        m_facts->setMinimumHeight(m_facts->fontMetrics().lineSpacing());
    };
    applyTheme();
    connect(&ThemeManager::instance(), &ThemeManager::changed, this, applyTheme);

    ListItem::Options options;
    options.title = ListItem::titleText(m_item.label);
    options.subtitle = subtitle;
    m_row = new ListItem(options);
    m_row->setObjectName(QStringLiteral("row"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_row);

    // Rebuilt when this row's address changes: the address shown and the facts read again.
    auto last = std::make_shared<std::optional<QString>>();
    // Set up last, as the callback writes to labels created above. `last` starts without a value,
    // which differs even from an empty address, so the first report always passes and reads the
    // facts. Later reports pass only if this row's address changed: a new GEOIP address does not
    // make the other three rows read their files again.
    m_urlWatch = m_ref.watch(patchClashConfigProvider, [this, last](const ClashConfig& config) {
        const QString url = geoUrlOf(config.geoXUrl, m_item.key);
        if (*last == url)
            return;
        *last = url;
        showUrl(url);
        runDetached(refreshFacts(), QStringLiteral("geo file facts"));
    });
}

// A coroutine of this row that resumes later meets the ended lifetime at its alive.check(), ahead
// of its next use of a member.
GeoDataListItem::~GeoDataListItem() {
    m_lifetime.end();
}

void GeoDataListItem::showUrl(const QString& url) {
    m_url->setText(url);
}

// The flag does more than record the display: handleUpdateGeoDataItem() uses it to turn away a
// second start.
void GeoDataListItem::setUpdating(bool updating) {
    m_updating = updating;
    m_sync->setVisible(!updating);
    m_progress->setVisible(updating);
}

QCoro::Task<void> GeoDataListItem::refreshFacts() {
    const LifetimeWatch alive = m_lifetime.watch();
    // Each call takes the next number. If calls 5 and 6 overlap and 5 resumes last, it finds 6 in
    // the member and leaves the newer text alone.
    const int generation = ++m_factsGeneration;
    m_facts->clear();
    // Copied out before the wait, so that nothing is read through the row until the lifetime has
    // been checked.
    ResourcesServices& services = m_services;
    const QString fileName = m_item.fileName;
    QString home;
    try {
        home = co_await services.homeDirPath();
    } catch (const std::exception&) {
        // A home folder that cannot be named leaves the line blank, as an unreadable file does.
    }
    // Must come before the generation test, which already reads a member. It stands after the
    // catch so that success and failure both pass it.
    alive.check();
    if (generation != m_factsGeneration)
        co_return;
    // An empty home must not reach QDir, which takes an empty path as the current folder and would
    // look for the file there.
    const std::optional<FileInfo> facts =
        home.isEmpty() ? std::nullopt : readFileInfo(QDir(home).filePath(fileName));
    // A file stamped ahead of the clock (a clock set back, a copy from another machine) reads as new.
    const QDateTime now = Clock::instance().nowLocal();
    // With the clock at 12:00 and a file stamped 12:05, std::min gives 12:00, so the age is zero
    // and not minus five minutes.
    m_facts->setText(facts ? facts->desc([&now](const QDateTime& moment) {
        return lastUpdateTimeDesc(std::min(moment, now), now, appLocalizations());
    })
                           : QString());
    // Also emitted when no file was found and the line stays blank, but not by a call that a newer
    // one has overtaken.
    emit factsRead();
}

QCoro::Task<void> GeoDataListItem::updateGeoDateItem() {
    const LifetimeWatch alive = m_lifetime.watch();
    ResourcesServices& services = m_services;
    UpdateGeoDataParams params;
    params.geoType = m_item.label;
    params.geoName = m_item.fileName;
    setUpdating(true);
    // The failure is held back so that the row leaves its updating state on both outcomes, and is
    // then thrown again for safeRun() to deal with. The lifetime check comes in between, because
    // setUpdating() touches widgets.
    std::exception_ptr failure;
    try {
        co_await services.updateGeoData(std::move(params));
    } catch (...) {
        failure = std::current_exception();
    }
    alive.check();
    setUpdating(false);
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<void> GeoDataListItem::handleUpdateGeoDataItem() {
    // A press during a running update does nothing; the flag is set once updateGeoDateItem()
    // starts.
    if (m_updating)
        co_return;
    const LifetimeWatch alive = m_lifetime.watch();
    ResourcesServices& services = m_services;
    SafeRunOptions options;
    options.silence = false;
    QCoro::Task<bool> run = services.safeRun([this] { return updateGeoDateItem(); }, std::move(options));
    // The result is dropped on purpose: the facts are read again after a failed update too, so the
    // line shows the file as it now is on disk.
    co_await std::move(run);
    alive.check();
    co_await refreshFacts();
}

// Taken by value: the argument is a temporary at the call, and the coroutine still needs the text
// after the dialog closes.
QCoro::Task<void> GeoDataListItem::updateUrl(QString shownUrl) {
    const LifetimeWatch alive = m_lifetime.watch();
    ProviderContainer& ref = m_ref;
    // A copy, so the dialog's builder and the steps after the wait do not depend on the row's own
    // item.
    const GeoItem item = m_item;
    const std::optional<QString> defaultUrl = defaultGeoUrlOf(item.key);
    DialogBuilder build = [item, shownUrl, defaultUrl]() -> QWidget* {
        return buildGeoUrlDialog(item.label, shownUrl, defaultUrl);
    };
    QCoro::Task<std::optional<QString>> shown = globalState().showCommonDialog<QString>(std::move(build));
    const std::optional<QString> result = co_await std::move(shown);
    alive.check();
    // A dismissed dialog and an unchanged address both end here. As this precedes the URL check,
    // closing with an odd address that was already stored brings no complaint.
    if (!result || *result == shownUrl)
        co_return;

    MessageOptions messageOptions;
    messageOptions.title = item.label;
    // The default returned by Reset passes through the same check as typed text. The message is
    // detached, so this coroutine ends without waiting for it to be closed, and nothing is stored.
    if (!isUrl(*result)) {
        runDetached(globalState().showMessage(QString::fromUtf8(kBadAddress), messageOptions),
                    QStringLiteral("geo address refused"));
        co_return;
    }
    try {
        const std::string key = item.key.toStdString();
        const QString text = *result;
        // The reverse of geoUrlOf(): the addresses become JSON, one member is replaced and the
        // rest are carried over, so key "asn" leaves the other three addresses as they were. The
        // label is not set here; the row's watch does that when the configuration changes.
        ref.notifier(patchClashConfigProvider).update([&key, &text](const ClashConfig& config) {
            Json urls = toJson(config.geoXUrl);
            urls[key] = text.toStdString();
            return with(config, &ClashConfig::geoXUrl, fromJson<GeoXUrl>(urls));
        });
    } catch (const std::exception& error) {
        runDetached(globalState().showMessage(errorText(error), messageOptions),
                    QStringLiteral("geo address not stored"));
    }
}

// ---- ResourcesView ----------------------------------------------------------------------------------------

ResourcesView::ResourcesView(ProviderContainer& ref, ResourcesServices& services, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("resourcesView"));
    QList<QWidget*> rows;
    // The same widgets go into two lists: `rows` is used up by the layout, while m_items keeps
    // typed pointers for item().
    for (const GeoItem& item : geoItems()) {
        auto* row = new GeoDataListItem(item, ref, services);
        m_items.append(row);
        rows.append(row);
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new BaseScaffold(appLocalizations().resources(), QList<QWidget*>(),
                                       generateListView(generateSection(rows)), this));
}

// Matches the label exactly, case included: "GEOIP" finds a row, "geoip" gives nullptr, so callers
// must be ready for null.
GeoDataListItem* ResourcesView::item(const QString& label) const {
    for (GeoDataListItem* row : m_items)
        if (row->geoItem().label == label)
            return row;
    return nullptr;
}

} // namespace velyn

#include "moc_resources_view.cpp"
