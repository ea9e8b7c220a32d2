#pragma once

#include "models/view_state.h"

#include <QString>

#include <functional>
#include <optional>

namespace velyn {

// The search of a page's app bar: not searchable (no search state), searchable (the search button shows) or
// searching (the state holds a query and the field shows). The page hears every text the user types, and an
// empty text before the field goes away, so it never keeps filtering by a text nobody sees.
class SearchMode {
public:
    explicit SearchMode(std::optional<AppBarSearchState> state = std::nullopt);

    bool isSearchable() const { return m_state.has_value(); }
    bool isSearching() const { return m_state && m_state->query.has_value(); }
    const std::optional<AppBarSearchState>& state() const { return m_state; }
    // The field's text.
    const QString& text() const { return m_text; }

    // The search button: opens an empty field.
    void enter();
    // The user changed the field: the whole text goes to the page.
    void edit(const QString& text);
    // The close button: empties a field that holds text (telling the page) and stays; leaves when it is
    // already empty.
    void clear();
    // The back arrow: empties the field (telling the page) and leaves. Nothing when not searching.
    void exit();
    // A back request while searching leaves search mode and is refused; otherwise it may go on.
    bool allowBack();

    // Told after every change of the mode or of the text.
    std::function<void()> onChanged;

private:
    void clearInput();
    void leave();
    void changed() const;

    std::optional<AppBarSearchState> m_state;
    QString m_text;
};

} // namespace velyn
