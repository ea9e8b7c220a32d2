#pragma once

#include "overlay_fixture.h"
#include "state/global_state.h"
#include "widgets/common_dialog.h"
#include "widgets/scaffold/controller_link.h"

#include <QCoroTask>

namespace velyn::test {

// Stands in for the application controller: counts the back block and answers the view mode it is told.
class FakeControllerLink final : public ControllerLink {
public:
    void backBlock() override { blocked = true, ++blockCalls; }
    void unBackBlock() override { blocked = false; }
    bool isMobile(const QWidget&) const override { return mobile; }

    bool blocked = false;
    int blockCalls = 0;
    bool mobile = false;
};

// The root view's dialogs, shown over the test's overlay.
class OverlayMessageHost final : public MessageHost {
public:
    explicit OverlayMessageHost(OverlayHost& host)
        : m_host(&host) {}

    void showNotifier(const QString&, const std::optional<MessageAction>&) override {}
    QCoro::Task<std::optional<bool>> showMessage(QString, MessageOptions) override { co_return std::nullopt; }
    QCoro::Task<std::optional<std::any>> showCommonDialog(DialogBuilder build) override {
        QWidget* dialog = build();
        QCoro::Task<std::optional<std::any>> shown = showDialog(*m_host, dialog);
        co_return co_await std::move(shown);
    }

private:
    QPointer<OverlayHost> m_host;
};

// The overlay test with the controller's stand-in and the root view's dialogs installed.
class PageElementTest : public OverlayTest {
protected:
    void SetUp() override {
        OverlayTest::SetUp();
        setControllerLink(&link);
        messages = std::make_unique<OverlayMessageHost>(*host);
        globalState().setMessageHost(messages.get());
    }

    void TearDown() override {
        OverlayTest::TearDown();
        globalState().setMessageHost(nullptr);
        messages.reset();
        setControllerLink(nullptr);
    }

    // The layer on top, as the type the test expects.
    template <typename Layer> Layer* topAs() const { return qobject_cast<Layer*>(host->topLayer()); }

    FakeControllerLink link;
    std::unique_ptr<OverlayMessageHost> messages;
};

} // namespace velyn::test
