/*
 * Wires a picker to its dialog, handing it the downloads folder as a coroutine.
 */
#include "logs/program_picker.h"

#include "storage/app_path.h"

namespace velyn {

// `m_dialog` is declared first, so it outlives the picker built over it.
ProgramPicker::ProgramPicker(QWidget* window)
    : m_dialog(window)
    , m_picker(std::make_unique<Picker>(m_dialog, []() -> QCoro::Task<QString> {
        co_return co_await appPath().downloadDirPath();
    })) {}

ProgramPicker::~ProgramPicker() = default;

} // namespace velyn
