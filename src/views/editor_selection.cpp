/*
 * Reads and writes one set of selected items in the provider container, and reports its changes
 * through changed().
 */
#include "editor_selection.h"

#include "common/identifiers.h"
#include "state/state_container.h"

namespace velyn {

ProviderSelection::ProviderSelection(ProviderContainer& container, std::optional<QString> key)
    : m_container(container)
    , m_provider(selectedItemsProvider(key.value_or(Ids::id())))
    , m_watch(
          container.listen(m_provider, [this](const QSet<QString>&, const QSet<QString>&) { changed(); })) {}

QSet<QString> ProviderSelection::selection() const {
    return m_container.read(m_provider);
}

void ProviderSelection::setSelection(QSet<QString> selection) {
    m_container.notifier(m_provider).setState(std::move(selection));
}

} // namespace velyn
