#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace velyn::testing {

// What a screen reader finds in a widget tree: how many objects it can reach, and every problem a user of
// one would meet: a control they can focus or act on that has no role or no name, or text painted on the
// screen that no object of the tree carries, and a choice that does not expose whether it is the chosen one
// (`choiceStateProblems`).
struct AccessibilitySweep {
    int objects = 0;
    int interactive = 0;
    QStringList problems;
};

// Walks the tree of `root` through the accessibility interfaces (the same ones the platform bridge reads)
// and reads the text every visible widget paints by painting it into a recorder.
AccessibilitySweep sweepAccessibility(QWidget& root);

} // namespace velyn::testing
