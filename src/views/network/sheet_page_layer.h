#pragma once

#include "widgets/list/delegates.h"
#include "widgets/modal_layer.h"

#include <QCoroTask>

#include <any>
#include <optional>

namespace velyn {

// A full page opened from inside a sheet or a dialog. Pages of the navigator lie beneath every modal
// layer, so a page pushed from a sheet would open behind it; this layer holds the page above the sheet
// instead, sliding in from the trailing edge, with the page's own way back (its app bar's back button and
// the back key go through the page's pop scope, as on a pushed page).
class SheetPageLayer final : public ModalLayer {
    Q_OBJECT
public:
    explicit SheetPageLayer(QWidget* page);

    QWidget* page() const { return m_page; }
    bool showsPage() const override { return true; }
    void handleBack() override;

protected:
    void placeContent(qreal t) override;

private:
    QWidget* m_page;
};

// Opens `page` over the overlay that holds `context`: above the sheet or dialog `context` lies in, or as a
// pushed page when it lies in none. Yields what the page closes with.
QCoro::Task<std::optional<std::any>> openPageOver(QWidget& context, QWidget* page);

// The list-editor row's delegate for a row that may stand in a sheet: inside a sheet or dialog the page
// opens above it (`openPageOver`), elsewhere as `OpenDelegate` opens it.
template <typename T> class SheetOpenDelegate final : public OpenDelegateBase {
public:
    SheetOpenDelegate(std::function<QWidget*()> target, std::function<void(std::optional<T>)> onChanged)
        : OpenDelegateBase(std::move(target))
        , m_onChanged(std::move(onChanged)) {}

    void deliver(const std::optional<std::any>& result) const override {
        if (m_onChanged)
            m_onChanged(resultOf<T>(result));
    }

    void tap(ListItem& row) const override {
        const OverlayLayer* holder = OverlayLayer::of(&row);
        if (!holder || holder->kind() != OverlayLayer::Kind::modal) {
            OpenDelegateBase::tap(row);
            return;
        }
        auto self = std::static_pointer_cast<const SheetOpenDelegate>(shared_from_this());
        runDetached(open(row.lifetime().watch(), row, std::move(self)), QStringLiteral("open row over sheet"));
    }

private:
    static QCoro::Task<void> open(LifetimeWatch alive, ListItem& row,
                                  std::shared_ptr<const SheetOpenDelegate> self) {
        QCoro::Task<std::optional<std::any>> shown = openPageOver(row, self->buildTarget());
        const std::optional<std::any> result = co_await std::move(shown);
        alive.check();
        self->deliver(result);
    }

    std::function<void(std::optional<T>)> m_onChanged;
};

} // namespace velyn
