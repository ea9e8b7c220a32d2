/*
 * Checks the outline and the tap handling of rows in an editor's list by calling the items
 * directly, with no window shown. Each test walks a table of cases, builds a fresh item for each,
 * sets its flags and asks it about the same 300 by 56 row. The name of the case is streamed into
 * the failure text.
 */
#include "widgets/editors/input_list_item.h"

#include <gtest/gtest.h>

namespace velyn::test {
namespace {

// Rows in a block: only the block's outer corners are curved; the floating copy of a dragged row is square.
TEST(EditorRows, OnlyTheOuterCornersOfTheBlockAreRounded) {
    const QRectF row(0, 0, 300, 56);
    // Both probes lie one unit in from the edges. A square corner contains them, while a corner
    // radius above about 3.4 cuts them off.
    const QPointF topCorner(1, 1);
    const QPointF bottomCorner(1, 55);
    const struct {
        const char* row;
        bool isFirst, isLast, isDecorator;
        bool topSquare, bottomSquare;
    } cases[] = {
        {"middle", false, false, false, true, true},    {"first", true, false, false, false, true},
        {"last", false, true, false, true, false},      {"only", true, true, false, false, false},
        {"dragged copy", true, true, true, true, true},
    };
    for (const auto& c : cases) {
        CommonInputListItem item;
        item.isFirst = c.isFirst;
        item.isLast = c.isLast;
        item.isDecorator = c.isDecorator;
        const QPainterPath outline = item.outline(row);
        EXPECT_EQ(outline.contains(topCorner), c.topSquare) << c.row;
        EXPECT_EQ(outline.contains(bottomCorner), c.bottomSquare) << c.row;
        // An empty outline would satisfy the "only" case, where both corners are expected outside,
        // so the centre must be inside as well.
        EXPECT_TRUE(outline.contains(row.center())) << c.row;
    }
}

TEST(EditorRows, ATapSelectsWhileSelectingAndEditsOtherwise) {
    const QRectF row(0, 0, 300, 56);
    const struct {
        const char* where;
        bool isSelecting, isDecorator, onCheckBox;
        CommonSelectedInputListItem::Tap tap;
    } cases[] = {
        {"body", false, false, false, CommonSelectedInputListItem::Tap::edit},
        {"body while selecting", true, false, false, CommonSelectedInputListItem::Tap::select},
        {"check box", false, false, true, CommonSelectedInputListItem::Tap::select},
        {"check box while selecting", true, false, true, CommonSelectedInputListItem::Tap::select},
        {"dragged copy", false, true, false, CommonSelectedInputListItem::Tap::none},
    };
    for (const auto& c : cases) {
        CommonSelectedInputListItem item;
        item.isSelecting = c.isSelecting;
        item.isDecorator = c.isDecorator;
        const QRectF box = item.checkBoxRect(row);
        EXPECT_EQ(box.size(), QSizeF(24, 24)) << c.where;
        // The box is asked for its centre, so the tap follows it if the layout moves. The body
        // point must stay outside the box, or the plain "body" case would select.
        const QPointF at = c.onCheckBox ? box.center() : QPointF(40, 28);
        EXPECT_EQ(item.tapAt(row, at), c.tap) << c.where;
    }
}

} // namespace
} // namespace velyn::test
