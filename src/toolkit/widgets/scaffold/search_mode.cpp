/*
 * Holds the search state and reports each real change once, after the state has been updated. The
 * page hears the text through onSearch, and onChanged follows so that the bar can redraw from the
 * finished state. Calls that do not fit the current mode do nothing.
 */
#include "widgets/scaffold/search_mode.h"

namespace velyn {

SearchMode::SearchMode(std::optional<AppBarSearchState> state)
    : m_state(std::move(state)) {}

void SearchMode::enter() {
    if (!m_state || isSearching())
        return;
    // m_text needs no reset: both ways out leave it empty.
    m_state = AppBarSearchState{m_state->onSearch, true, QString()};
    changed();
}

void SearchMode::edit(const QString& text) {
    if (!isSearching() || text == m_text)
        return;
    m_text = text;
    if (m_state->onSearch)
        m_state->onSearch(m_text);
    changed();
}

void SearchMode::clear() {
    if (!isSearching())
        return;
    if (!m_text.isEmpty()) {
        clearInput();
        changed();
        return;
    }
    leave();
    changed();
}

void SearchMode::exit() {
    if (!isSearching())
        return;
    // The page gets the empty text while the search still counts as open.
    clearInput();
    leave();
    changed();
}

bool SearchMode::allowBack() {
    if (!isSearching())
        return true;
    exit();
    // False means the back request was spent on closing the search.
    return false;
}

void SearchMode::clearInput() {
    m_text.clear();
    if (m_state->onSearch)
        m_state->onSearch(QString());
}

void SearchMode::leave() {
    m_state = AppBarSearchState{m_state->onSearch, true, std::nullopt};
}

void SearchMode::changed() const {
    if (onChanged)
        onChanged();
}

} // namespace velyn
