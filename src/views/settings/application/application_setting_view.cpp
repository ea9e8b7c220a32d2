/*
 * Builds a scrolling column of switch rows from one static table and keeps the switches in step
 * with the stored settings. A flipped switch does not touch the view's own record: it asks the
 * services to update the setting, and the change comes back through the subscription to follow(),
 * which replaces the switch concerned. The table, m_items and m_shown share one index, so their
 * order must stay the same.
 */
#include "settings/application/application_setting_view.h"

#include "l10n/app_localizations.h"
#include "state/settings_providers.h"
#include "state/state_container.h"
#include "widgets/list/delegates.h"
#include "widgets/list/list_item.h"
#include "widgets/scaffold/common_scaffold.h"
#include "widgets/scroll.h"

#include <QFrame>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace velyn {

namespace {

// The lambda captures nothing, so it converts to the plain function pointer a Row stores. The text
// is looked up when the pointer is called, not when the static table is built.
#define VELYN_TEXT(key) [] { return appLocalizations().key(); }

// The member pointer lets one function serve all the rows. The callback holds its own share of the
// services, so they outlive the call that made the delegate.
std::shared_ptr<const Delegate> switchFor(bool value, std::shared_ptr<const SettingsServices> services,
                                          bool AppSettingProps::*field) {
    return std::make_shared<SwitchDelegate>(value, [services, field](bool next) {
        if (!services->updateAppSetting)
            return;
        // Passes a change rather than a finished value: the edit applies to the props handed in at
        // that time, so a flip of autoRun cannot write back old values of the other fields.
        services->updateAppSetting([field, next](AppSettingProps props) {
            props.*field = next;
            return props;
        });
    });
}

} // namespace

const std::vector<ApplicationSettingView::Row>& ApplicationSettingView::rows() {
    // Built once, on first use. The order here is the order on the page and the index that
    // follow() relies on.
    static const std::vector<Row> rows{
        {"minimizeOnExit", &AppSettingProps::minimizeOnExit, VELYN_TEXT(minimizeOnExit),
         VELYN_TEXT(minimizeOnExitDesc)},
        {"autoLaunch", &AppSettingProps::autoLaunch, VELYN_TEXT(autoLaunch), VELYN_TEXT(autoLaunchDesc)},
        {"silentLaunch", &AppSettingProps::silentLaunch, VELYN_TEXT(silentLaunch), VELYN_TEXT(silentLaunchDesc)},
        {"autoRun", &AppSettingProps::autoRun, VELYN_TEXT(autoRun), VELYN_TEXT(autoRunDesc)},
        {"isAnimateToPage", &AppSettingProps::isAnimateToPage, VELYN_TEXT(tabAnimation),
         VELYN_TEXT(tabAnimationDesc)},
        {"openLogs", &AppSettingProps::openLogs, VELYN_TEXT(logcat), VELYN_TEXT(logcatDesc)},
        {"closeConnections", &AppSettingProps::closeConnections, VELYN_TEXT(autoCloseConnections),
         VELYN_TEXT(autoCloseConnectionsDesc)},
        {"onlyStatisticsProxy", &AppSettingProps::onlyStatisticsProxy, VELYN_TEXT(onlyStatisticsProxy),
         VELYN_TEXT(onlyStatisticsProxyDesc)},
        {"showNodeType", &AppSettingProps::showNodeType, VELYN_TEXT(showNodeType), VELYN_TEXT(showNodeTypeDesc)},
        {"autoCheckUpdate", &AppSettingProps::autoCheckUpdate, VELYN_TEXT(autoCheckUpdate),
         VELYN_TEXT(autoCheckUpdateDesc)},
    };
    return rows;
}

#undef VELYN_TEXT

// The services pointer must not be null, as it is dereferenced at once; its ref may be, and the
// rows then show the defaults of AppSettingProps.
ApplicationSettingView::ApplicationSettingView(std::shared_ptr<const SettingsServices> services, QWidget* parent)
    : QWidget(parent)
    , m_services(std::move(services)) {
    setObjectName(QStringLiteral("applicationSettings"));
    const AppSettingProps props =
        m_services->ref ? m_services->ref->read(appSettingProvider) : AppSettingProps{};

    auto* list = new QWidget;
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 24);
    column->setSpacing(0);
    // The 1 px faint line between two rows.
    const auto divider = [list, column] {
        auto* line = new QFrame(list);
        line->setFrameShape(QFrame::HLine);
        line->setFrameShadow(QFrame::Plain);
        line->setFixedHeight(1);
        QPalette palette = line->palette();
        QColor colour = palette.color(QPalette::WindowText);
        // Takes the palette's own text colour at 6 % opacity, so the line suits light and dark
        // palettes.
        colour.setAlphaF(0.06f);
        palette.setColor(QPalette::WindowText, colour);
        line->setPalette(palette);
        column->addWidget(line);
    };
    for (const Row& row : rows()) {
        const bool value = props.*row.field;
        ListItem::Options options;
        options.title = ListItem::titleText(row.title());
        options.subtitle = ListItem::subtitleText(row.subtitle());
        auto* item = new ListItem(std::move(options), switchFor(value, m_services, row.field), list);
        item->setObjectName(QString::fromLatin1(row.name));
        // Tested before the item is pushed, so the first row gets no line above it: ten rows, nine
        // lines.
        if (!m_items.empty())
            divider();
        column->addWidget(item);
        m_items.push_back(item);
        m_shown.push_back(value);
    }

    // Takes up spare height, so the rows stay together at the top of a tall window.
    column->addStretch(1);

    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(list);
    CommonScrollBar::install(*scroll);
    scroll->viewport()->setAutoFillBackground(false);
    // Must come after setWidget(), which turns this property on for the widget it is given.
    list->setAutoFillBackground(false);

    auto* page = new BaseScaffold(appLocalizations().application(), {}, scroll, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page);

    // Subscribed last, because follow() needs m_items and m_shown filled.
    if (m_services->ref) {
        m_subscription = m_services->ref->listen(
            appSettingProvider,
            [this](const AppSettingProps&, const AppSettingProps& next) { follow(next); });
    }
}

ApplicationSettingView::~ApplicationSettingView() = default;

void ApplicationSettingView::follow(const AppSettingProps& props) {
    // Only a row whose own field changed takes a new switch.
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        const Row& row = rows()[i];
        const bool value = props.*row.field;
        // With autoRun going from false to true, index 3 alone passes this test and the other nine
        // switches are left as they are.
        if (value == m_shown[i])
            continue;
        m_shown[i] = value;
        m_items[i]->setDelegate(switchFor(value, m_services, row.field));
    }
}

// Matches the object names set from the table, such as "autoRun"; the pointer returned still
// belongs to the widget tree.
ListItem* ApplicationSettingView::row(const QString& name) const {
    for (ListItem* item : m_items)
        if (item->objectName() == name)
            return item;
    return nullptr;
}

QList<bool> ApplicationSettingView::shownValues() const {
    return {m_shown.begin(), m_shown.end()};
}

} // namespace velyn

#include "moc_application_setting_view.cpp"
