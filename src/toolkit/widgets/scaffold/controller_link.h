#pragma once

class QWidget;

namespace velyn {

// What the page elements ask of the application controller: the back block while a search is open, and the
// view mode that decides how a row opens its page. Behind an interface so that tests can stand in for the
// controller.
class ControllerLink {
public:
    virtual ~ControllerLink() = default;
    virtual void backBlock() = 0;
    virtual void unBackBlock() = 0;
    // The narrow layout; `context` is the widget asking.
    virtual bool isMobile(const QWidget& context) const = 0;
};

// The application controller's own link, defined by the program's wiring (program_toolkit.cpp).
ControllerLink& programControllerLink();
// The stand-in installed, or the application controller's own link.
ControllerLink& controllerLink();
// Installs a stand-in; null gives the controller back. The caller keeps it alive while installed.
void setControllerLink(ControllerLink* link);

} // namespace velyn
