#pragma once

namespace velyn {

class AppController;

// Blocking the back/close action while a view needs it.
class BackBlockControllExt {
public:
    explicit BackBlockControllExt(AppController& app)
        : m_app(app) {}

    void backBlock();
    void unBackBlock();

private:
    AppController& m_app;
};

} // namespace velyn
