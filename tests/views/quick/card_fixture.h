#pragma once

// The dashboard-card tests: the cards over a shown root view with its overlay, on the manual clock, with
// services that record what the cards ask of the program.
//
//     TEST_F(QuickCardTest, Something) {
//         auto* card = place(new TUNButton(services));
//         click(card->toggle());
//         EXPECT_TRUE(services.container.read(patchClashConfigProvider).tun.enable);
//     }

#include "widgets/list_item_fixture.h"

#include "common/completer.h"
#include "common/fixed_list.h"
#include "figures/figure_services.h"
#include "models/clash_config.h"
#include "quick/quick_services.h"
#include "state/app_state_providers.h"
#include "state/settings_providers.h"
#include "state/state_container.h"

#include <QVBoxLayout>

#include <optional>
#include <stdexcept>

namespace velyn::test {

// The cards' services, recorded. The outbound mode changes as the controller changes it (the mode in the
// settings), unless `takeModes` is off; `modeGate`, when set, holds each change open until completed.
class RecordingQuickServices final : public QuickCardServices, public FigureCardServices {
public:
    // A samples list of the container's own: the provider's start value shares its items with every
    // container made from it.
    RecordingQuickServices()
        : container({trafficsProvider.overrideWithValue(FixedList<Traffic>(30))})
        // The settings stay as long as the program keeps them: its autosave watches the whole document.
        , keepSettings(container.listen(configProvider, [](const Config&, const Config&) {})) {}

    ProviderContainer& ref() override { return container; }

    QCoro::Task<void> changeMode(Mode mode) override {
        modes.append(mode);
        if (modeGate) {
            const Completer<void> gate = *modeGate;
            co_await gate;
        }
        if (takeModes) {
            container.notifier(patchClashConfigProvider).update([mode](ClashConfig config) {
                config.mode = mode;
                return config;
            });
        }
    }

    Notifier<qint64>& memoryFigure() override { return figure; }

    QCoro::Task<std::optional<qint64>> processMemory() override {
        ++processReads;
        if (processFails)
            throw std::runtime_error("no process figure");
        co_return processBytes;
    }

    QCoro::Task<std::optional<qint64>> coreMemory() override {
        ++coreReads;
        if (coreGate) {
            const Completer<void> gate = *coreGate;
            co_await gate;
        }
        if (coreFails)
            throw std::runtime_error("not a whole number of bytes: 12ab");
        co_return coreBytes;
    }

    QCoro::Task<void> requestGc() override {
        ++gcRequests;
        co_return;
    }

    QCoro::Task<std::optional<bool>> showMessage(QString message, MessageOptions options) override {
        messages.append(message);
        messageOptions.append(options);
        co_return true;
    }

    ProviderContainer container;
    Subscription keepSettings;

    QList<Mode> modes;
    bool takeModes = true;
    std::optional<Completer<void>> modeGate;

    Notifier<qint64> figure{0};
    std::optional<qint64> processBytes = 100;
    bool processFails = false;
    std::optional<qint64> coreBytes; // none: the core is not connected
    bool coreFails = false;
    std::optional<Completer<void>> coreGate;
    int processReads = 0;
    int coreReads = 0;
    int gcRequests = 0;

    QStringList messages;
    QList<MessageOptions> messageOptions;
};

class QuickCardTest : public PageElementTest {
protected:
    void SetUp() override {
        PageElementTest::SetUp();
        column = new QVBoxLayout(view.get());
        column->setContentsMargins(16, 16, 16, 16);
        column->setAlignment(Qt::AlignTop);
    }

    // Puts a widget on the shown root view.
    template <typename W> W* place(W* widget) {
        column->addWidget(widget);
        flush();
        return widget;
    }

    static void click(QWidget* widget, QPoint at = {}) {
        QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, at.isNull() ? widget->rect().center() : at);
        QApplication::processEvents();
    }

    RecordingQuickServices services;
    QVBoxLayout* column = nullptr;
};

} // namespace velyn::test
