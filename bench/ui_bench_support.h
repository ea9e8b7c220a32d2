#pragma once

// What the screen benchmarks share beyond bench_support.h: the process's CPU time, a paint counter and the
// root a page is measured in.

#include "bench_support.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QSize>
#include <QVBoxLayout>
#include <QWidget>

#include <cxxabi.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <typeinfo>

namespace velyn::bench {

// CPU seconds of the whole process, every thread.
inline double processCpuSeconds() {
    return cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
}

// The dynamic class of an object, demangled: the class that painted, even one without Q_OBJECT.
inline std::string className(const QObject& object) {
    const char* mangled = typeid(object).name();
    int status = 0;
    char* plain = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string name = status == 0 && plain ? plain : mangled;
    std::free(plain);
    return name;
}

// Counts paint events of one object, or of the whole program by default, in all and by class.
class PaintCounter final : public QObject {
public:
    explicit PaintCounter(QObject* watched = QCoreApplication::instance())
        : m_watched(watched) {
        m_watched->installEventFilter(this);
    }
    ~PaintCounter() override { m_watched->removeEventFilter(this); }

    int paints = 0;
    std::map<std::string, int> byClass;

    // "Class count, Class count, ..." from the most painted down.
    std::string summary() const {
        std::multimap<int, std::string, std::greater<>> ordered;
        for (const auto& [name, count] : byClass)
            ordered.emplace(count, name);
        std::string text;
        for (const auto& [count, name] : ordered)
            text += (text.empty() ? "" : ", ") + name + " " + std::to_string(count);
        return text;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++paints;
            ++byClass[className(*watched)];
        }
        return false;
    }

private:
    QObject* m_watched;
};

// Lays the page out edge to edge in a root of the narrow window size (not shown yet).
inline void fillRoot(QWidget& root, QWidget* page, QSize size = QSize(420, 860)) {
    root.resize(size);
    auto* layout = new QVBoxLayout(&root);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page);
}

} // namespace velyn::bench
