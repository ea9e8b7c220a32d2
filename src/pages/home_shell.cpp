#include "home_shell.h"

#include "common/detached.h"
#include "home/nav_bar.h"
#include "l10n/app_localizations.h"
#include "theme/theme_manager.h"
#include "widgets/accessibility/accessibility.h"
#include "widgets/navigator.h"

#include <QApplication>
#include <QBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QStackedWidget>

namespace velyn {

using home::HomeNavBar;
using home::homeShellStyle;
using home::NavForm;

namespace {

// A tab's stand-in: its name, centred on the page background, following the language and the theme.
class PlaceholderPage final : public QWidget {
public:
    explicit PlaceholderPage(VelynHome::HomeTab tab)
        : m_tab(tab) {
        setObjectName(QStringLiteral("homePlaceholder"));
        connect(&ThemeManager::instance(), &ThemeManager::changed, this, qOverload<>(&QWidget::update));
        connect(&LanguageNotifier::instance(), &LanguageNotifier::languageChanged, this,
                [this] { update(); });
    }

    QString title() const {
        switch (m_tab) {
        case VelynHome::HomeTab::dashboard:
            return appLocalizations().home();
        case VelynHome::HomeTab::invitation:
            return QStringLiteral("邀请");
        case VelynHome::HomeTab::settings:
            return appLocalizations().settings();
        }
        return {};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const TavoTheme& theme = currentTheme();
        QPainter painter(this);
        painter.fillRect(rect(), theme.page);
        painter.setFont(theme.textTheme.titleLarge.font(ThemeManager::instance().textScale()));
        painter.setPen(theme.text);
        painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, title());
    }

private:
    VelynHome::HomeTab m_tab;
};

} // namespace

VelynHome::VelynHome(Services services, QWidget* parent)
    : QWidget(parent)
    , m_services(std::move(services)) {
    setObjectName(QStringLiteral("velynHome"));
    // No focus of its own: the shell covers the window and has nothing to read. Its controls take the
    // focus (the first of them when it shows), and Escape reaches it from whichever has it.
    setFocusPolicy(Qt::NoFocus);
    m_frame = new QWidget;
    auto* frameLayout = new QVBoxLayout(m_frame);
    frameLayout->setContentsMargins(0, 0, 0, 0);
    frameLayout->setSpacing(0);
    m_scope = new CommonPopScope(
        m_frame, [this] { return handleBack(); }, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scope);

    // The move away replaces this page, so it runs from the event loop rather than inside the listener.
    if (m_services.authState) {
        m_authSubscription = m_services.authState->listen([this](AuthStatus, AuthStatus next) {
            if (next != AuthStatus::unauthenticated || !m_services.toWelcome)
                return;
            QMetaObject::invokeMethod(
                this, [this] { m_services.toWelcome(); }, Qt::QueuedConnection);
        });
    }
    if (m_services.accountStatus) {
        m_accountSubscription = m_services.accountStatus->listen([this](AccountStatus, AccountStatus next) {
            if (next == AccountStatus::normal || !m_services.toInvalidAccount)
                return;
            QMetaObject::invokeMethod(
                this, [this, next] { m_services.toInvalidAccount(next); }, Qt::QueuedConnection);
        });
    }
}

VelynHome::~VelynHome() {
    m_lifetime.end();
}

QWidget* VelynHome::placeholderPage(HomeTab tab) {
    return new PlaceholderPage(tab);
}

QWidget* VelynHome::makePage(HomeTab tab) const {
    QWidget* page = m_services.pageFor ? m_services.pageFor(tab) : nullptr;
    return page ? page : placeholderPage(tab);
}

void VelynHome::build(bool sideBar) {
    // The old frame goes once control returns to the loop: this may run inside one of its own handlers.
    if (m_body) {
        m_body->hide();
        m_body->setParent(nullptr);
        m_body->deleteLater();
    }
    m_sideBar = sideBar;
    m_built = true;

    auto* body = new QWidget(m_frame);
    m_body = body;
    m_bar = new HomeNavBar(sideBar ? NavForm::sideBar : NavForm::bottomBar, m_selected, body,
                           m_services.invitationEntry);
    m_stack = new QStackedWidget(body);
    for (int i = 0; i < home::kHomeTabCount; ++i) {
        m_pages[std::size_t(i)] = makePage(HomeTab(i));
        m_stack->addWidget(m_pages[std::size_t(i)]);
    }
    m_stack->setCurrentIndex(int(m_selected));

    QBoxLayout* layout = sideBar ? static_cast<QBoxLayout*>(new QHBoxLayout(body))
                                 : static_cast<QBoxLayout*>(new QVBoxLayout(body));
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(sideBar ? static_cast<QWidget*>(m_bar) : m_stack, 1);
    layout->addWidget(sideBar ? static_cast<QWidget*>(m_stack) : m_bar, sideBar ? 1 : 0);
    if (sideBar)
        layout->setStretch(0, 0);
    m_frame->layout()->addWidget(body);
    body->show();

    connect(m_bar, &HomeNavBar::tabTapped, this, &VelynHome::selectTab);
}

void VelynHome::selectTab(HomeTab tab) {
    if (tab == m_selected)
        return;
    m_selected = tab;
    if (m_bar) {
        m_bar->setSelected(tab);
        m_stack->setCurrentIndex(int(tab));
    }
    emit selectedTabChanged(tab);
}

QCoro::Task<bool> VelynHome::handleBack() {
    if (m_selected != HomeTab::dashboard) {
        selectTab(HomeTab::dashboard);
        co_return false;
    }
    if (m_services.backOrExit) {
        // Nothing of this page is touched after the wait: the window may hide or the program end meanwhile.
        auto backOrExit = m_services.backOrExit;
        co_await backOrExit();
    }
    co_return false;
}

void VelynHome::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const bool sideBar = width() >= homeShellStyle().sideBarMinWidth;
    if (!m_built || sideBar != m_sideBar)
        build(sideBar);
}

void VelynHome::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!m_built)
        build(width() >= homeShellStyle().sideBarMinWidth);
    // Come in place of another page (after sign-in), nothing has the focus: keys would reach no one.
    QWidget* focused = QApplication::focusWidget();
    if (!focused || !focused->isVisible() || focused->window() != window())
        focusFirstControlWithin(this);
}

void VelynHome::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Back) {
        event->accept();
        runDetached(handleBack(), QStringLiteral("home back"));
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace velyn

#include "moc_home_shell.cpp"
