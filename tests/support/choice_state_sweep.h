#pragma once

#include <QStringList>

class QWidget;

namespace velyn::testing {

// What a screen reader's user misses of the choices in a widget tree: a control read as a radio button,
// check box or tab that exposes no checkable state, an item of a list without a selectable state, a radio
// button whose parent is no group or list named for the set (its heading or title), a tab outside a tab
// list, and a
// mark painted without a state: buttons of one kind side by side (the cards of a choice, the rows of a
// picker, chips) of which one is drawn apart at its edges or fill while each exposes the same state, so the
// one drawn as chosen is not read as chosen.
QStringList choiceStateProblems(QWidget& root);

} // namespace velyn::testing
