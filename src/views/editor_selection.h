#pragma once

#include "state/app_state_providers.h"
#include "widgets/editors/editor_model.h"

namespace velyn {

class ProviderContainer;

// The selection of one open editor page, kept in the selected-items family under a key of its own, so that
// every open editor has its own set. The member lives while the store watches it and goes with the page.
class ProviderSelection final : public SelectionStore {
public:
    // A fresh key unless one is given.
    explicit ProviderSelection(ProviderContainer& container, std::optional<QString> key = std::nullopt);

    QSet<QString> selection() const override;
    void setSelection(QSet<QString> selection) override;
    const QString& key() const { return m_provider.argument(); }

private:
    using Member = decltype(selectedItemsProvider(QString()));

    ProviderContainer& m_container;
    Member m_provider;
    Subscription m_watch;
};

} // namespace velyn
