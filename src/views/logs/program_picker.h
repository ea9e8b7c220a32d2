#pragma once

#include "desktop/picker.h"
#include "logs/save_file_dialog.h"

#include <memory>

class QWidget;

namespace velyn {

// The program's save dialog and the picker over it, starting in the downloads folder: what the root view
// installs on the controller for the log export.
class ProgramPicker {
public:
    explicit ProgramPicker(QWidget* window);
    ~ProgramPicker();

    Picker& picker() { return *m_picker; }
    // Closes an open save dialog as cancelled (the page that asked for it has gone).
    void dismiss() { m_dialog.dismiss(); }

private:
    QtSaveFileDialog m_dialog;
    std::unique_ptr<Picker> m_picker;
};

} // namespace velyn
