#pragma once

class QWidget;

namespace velyn {

class AppController;
class ScreenServices;

// The program's own welcome page and home shell, wired to the account service, the controller and the root
// view's page host; the root view builds them whenever it shows them.
QWidget* makeWelcomePage(ScreenServices& screens, AppController& app);
QWidget* makeHomePage(ScreenServices& screens, AppController& app);

} // namespace velyn
