// Temporary stand-ins for operations of other families (and the profile files) that the profile and
// account operations call, until the branches that own them are merged. Each does the least that keeps
// the callers' observable effect: it logs the call and, where the caller relies on a state change, makes
// it.

#include "common/app_path.h"
#include "common/clock.h"
#include "common/detached.h"
#include "common/error_text.h"
#include "common/file_ext.h"
#include "common/print.h"
#include "common/request.h"
#include "controller.h"
#include "controller_common.h"
#include "controller_profiles.h"
#include "controller_setup.h"
#include "core/core_controller.h"
#include "l10n/app_localizations.h"
#include "providers/app_state_providers.h"
#include "state.h"

#include <QFile>

#include <stdexcept>

namespace velyn {

// ---- Setup
// -------------------------------------------------------------------------------------------------

QCoro::Task<void> SetupControllerExt::updateStatus(bool isStart, bool isInit) {
    // The flags are logged as numbers: a start without init reads "updateStatus(1, 0)".
    commonPrint().log(QStringLiteral("[pending] updateStatus(%1, %2)").arg(isStart).arg(isInit));
    // A stop clears the run time, the state change callers rely on; a start leaves it as it was.
    if (!isStart)
        m_app.ref().notifier(runTimeProvider).setState(std::nullopt);
    co_return;
}

QCoro::Task<void> SetupControllerExt::applyProfile(bool force, bool silence, PreloadInvoke preloadInvoke) {
    // The callback is not invoked, so nothing a caller puts in it takes place.
    Q_UNUSED(preloadInvoke);
    commonPrint().log(QStringLiteral("[pending] applyProfile(%1, %2)").arg(force).arg(silence));
    co_return;
}

void SetupControllerExt::applyProfileDebounce(bool force) {
    commonPrint().log(QStringLiteral("[pending] applyProfileDebounce(%1)").arg(force));
}

// ---- Common
// ------------------------------------------------------------------------------------------------

QCoro::Task<bool> CommonControllerExt::safeRun(std::function<QCoro::Task<void>()> action,
                                               SafeRunOptions options) {
    // Keeps the exception alive beyond the catch block, so that logging and reporting run after
    // the handler has ended.
    std::exception_ptr failure;
    try {
        // Inside the try: if onStart throws, the action is skipped and the failure is reported
        // like one of its own.
        if (options.onStart)
            options.onStart();
        // The action is a by-value parameter and so lives in this coroutine's frame; its captures
        // stay valid while the task is suspended.
        co_await action();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) {
        // Called outside the try, so an exception from onEnd would leave through the task; it must
        // not throw.
        if (options.onEnd)
            options.onEnd();
        co_return true;
    }
    // Without a title the line starts with "null ===> ". The log gets errorText, while the user is
    // shown the zhError wording.
    commonPrint().log(options.title.value_or(QStringLiteral("null")) + QStringLiteral(" ===> ") +
                          errorText(failure) + QStringLiteral(", "),
                      LogLevel::warning);
    if (options.silence) {
        globalState().showNotifier(zhError(failure));
    } else {
        MessageOptions message;
        message.title = options.title.value_or(appLocalizations().tip());
        // Detached, not awaited: onEnd and the false result do not wait for the user to close the
        // dialog. Awaiting it would keep a loading flag raised for that long.
        runDetached(globalState().showMessage(zhError(failure), message), QStringLiteral("safeRun"));
    }
    if (options.onEnd)
        options.onEnd();
    co_return false;
}

// Unlike SafeRunOptions, silence defaults to false in the declaration, so a failure opens a dialog
// unless the caller asks otherwise.
QCoro::Task<bool> CommonControllerExt::loadingRun(std::function<QCoro::Task<void>()> action,
                                                  std::optional<LoadingTag> tag, bool silence,
                                                  std::optional<QString> title) {
    SafeRunOptions options;
    options.silence = silence;
    options.title = title;
    // Without a tag both callbacks stay empty and the action runs with no flag. With one, safeRun
    // calls stop after success and after failure alike, which keeps start and stop paired.
    if (tag) {
        ProviderContainer& ref = m_app.ref();
        const LoadingTag which = *tag;
        options.onStart = [&ref, which] { ref.notifier(loadingProvider(which)).start(); };
        options.onEnd = [&ref, which] { ref.notifier(loadingProvider(which)).stop(); };
    }
    co_return co_await safeRun(std::move(action), std::move(options));
}

void CommonControllerExt::toPage() {
    m_app.ref().notifier(currentPageLabelProvider).setState(PageLabel::profiles);
}

// ---- Profile files
// -----------------------------------------------------------------------------------------

namespace {

class PendingProfileFiles final : public ProfileFiles {
public:
    // Downloads the profile, checks the headers, fills in label and usage, then leaves storing to
    // saveFile. A failure at any step leaves through the task.
    QCoro::Task<Profile> update(Profile profile) override {
        const HttpResponse response = co_await Request::instance().getFileResponseForUrl(profile.url);
        for (const char* name : {"content-disposition", "subscription-userinfo"}) {
            // Names are compared without regard to case. Zero or one occurrence passes; a second
            // one throws before anything is written.
            int count = 0;
            for (const auto& entry : response.headers.entries())
                if (entry.first.compare(name, Qt::CaseInsensitive) == 0)
                    ++count;
            if (count > 1)
                throw std::runtime_error(QStringLiteral("\"%1\" header has more than one value, please use "
                                                        "Headers[name]")
                                             .arg(QLatin1String(name))
                                             .toStdString());
        }
        // The first non-blank of three wins: the profile's own label, the file name from the
        // response, the id. A label of two spaces, no file name and id 42 gives "42".
        QString label = profile.label.trimmed();
        if (label.isEmpty())
            label = Request::fileNameOf(response).value_or(QString()).trimmed();
        if (label.isEmpty())
            label = QString::number(profile.id);
        profile.label = label;
        // Assigned on every update, so without the header the former usage is replaced by what
        // formHString makes of nullopt.
        const auto usage = response.headers.value("subscription-userinfo");
        profile.subscriptionInfo = SubscriptionInfo::formHString(
            usage ? std::optional<QString>(QString::fromUtf8(*usage)) : std::nullopt);
        co_return co_await saveFile(std::move(profile), response.body);
    }

    // Writes to a temporary file first and copies it over the profile's file only once the core
    // accepts it, so a refused configuration leaves the stored one untouched.
    QCoro::Task<Profile> saveFile(Profile profile, QByteArray bytes) override {
        const QString temporary = co_await appPath().tempFilePath();
        co_await FileExt::safeWriteAsBytes(temporary, bytes);
        // An empty answer means accepted; other text is the reason and becomes the exception's
        // message.
        const QString refusal = co_await coreController().validateConfig(temporary);
        if (!refusal.isEmpty()) {
            // Removed before the throw, since the cleanup further down is then not reached.
            co_await FileSystemEntityExt::safeDelete(temporary);
            throw std::runtime_error(refusal.toStdString());
        }
        const QString target = co_await appPath().getProfilePath(QString::number(profile.id));
        co_await FileExt::safeCopy(temporary, target);
        co_await FileSystemEntityExt::safeDelete(temporary);
        // Set after the copy, so a failed save yields no new date. The profile is a copy: callers
        // must take the returned one.
        profile.lastUpdateDate = Clock::instance().nowLocal();
        co_return profile;
    }
};

} // namespace

// Created on the first call and shared by every later one.
ProfileFiles& profileFiles() {
    static PendingProfileFiles files;
    return files;
}

} // namespace velyn
