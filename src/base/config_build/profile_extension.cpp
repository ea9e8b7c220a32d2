#include "config_build/profile_extension.h"

#include "account/request.h"
#include "common/clock.h"
#include "common/error_text.h"
#include "common/print.h"
#include "config_build/heap.h"
#include "core/core_controller.h"
#include "core/core_handler_interface.h"
#include "storage/app_path.h"
#include "storage/file_ext.h"
#include "storage/temp_folder.h"

#include <QFileInfo>

#include <stdexcept>

namespace velyn {

namespace {

// The header's one value; a header the response carries more than once is refused, since it is not clear
// which of its values is meant.
std::optional<QString> singleHeader(const HttpHeaders& headers, const QByteArray& name) {
    std::optional<QString> found;
    for (const HttpHeaders::Entry& entry : headers.entries()) {
        if (entry.first.compare(name, Qt::CaseInsensitive) != 0)
            continue;
        if (found)
            throw std::runtime_error(QStringLiteral("\"%1\" header has more than one value, please use "
                                                    "Headers[name]")
                                         .arg(QString::fromLatin1(name))
                                         .toStdString());
        found = QString::fromUtf8(entry.second);
    }
    return found;
}

QString firstNonBlank(const QList<std::optional<QString>>& candidates) {
    for (const std::optional<QString>& candidate : candidates)
        if (candidate && !candidate->trimmed().isEmpty())
            return candidate->trimmed();
    return QString();
}

} // namespace

ProfileFileServices ProfileFileServices::standard() {
    ProfileFileServices services;
    services.validate = [](QString path) { return coreController().validateConfig(std::move(path)); };
    services.download = [](QString url) { return Request::instance().getFileResponseForUrl(std::move(url)); };
    return services;
}

namespace ProfileExtension {

QString updatingKey(const Profile& profile) {
    return QStringLiteral("profile_") + QString::number(profile.id);
}

QCoro::Task<QString> file(Profile profile) {
    QCoro::Task<QString> locating = _getFile(std::move(profile), true);
    co_return co_await std::move(locating);
}

QCoro::Task<QString> _getFile(Profile profile, bool create) {
    QString id = QString::number(profile.id);
    const QString path = co_await appPath().getProfilePath(id);
    if (create && !QFileInfo::exists(path)) {
        const QByteArray empty;
        co_await FileExt::safeWriteAsBytes(path, empty);
    }
    co_return path;
}

QCoro::Task<std::optional<Profile>> checkAndUpdateAndCopy(Profile profile, ProfileFileServices services) {
    QCoro::Task<QString> locating = _getFile(profile, false);
    const QString path = co_await std::move(locating);
    if (QFileInfo::exists(path) || profile.url.isEmpty())
        co_return std::nullopt;
    QCoro::Task<Profile> updating = update(std::move(profile), std::move(services));
    Profile updated = co_await std::move(updating);
    co_return updated;
}

QCoro::Task<Profile> update(Profile profile, ProfileFileServices services) {
    QString url = profile.url;
    QCoro::Task<HttpResponse> downloading = services.download(std::move(url));
    HttpResponse response = co_await std::move(downloading);
    const std::optional<QString> disposition = singleHeader(response.headers, "content-disposition");
    const std::optional<QString> userInfo = singleHeader(response.headers, "subscription-userinfo");
    const std::optional<QString> fileName = disposition ? Request::fileNameOf(response) : std::nullopt;

    Profile named = profile;
    named.label = firstNonBlank({profile.label, fileName, QString::number(profile.id)});
    named.subscriptionInfo = SubscriptionInfo::formHString(userInfo);
    // The body goes along, not shared: the save lets go of it once it is in the temporary file.
    QCoro::Task<Profile> saving = saveFile(std::move(named), std::move(response.body), std::move(services));
    Profile saved = co_await std::move(saving);
    co_return saved;
}

QCoro::Task<Profile> saveFile(Profile profile, QByteArray bytes, ProfileFileServices services) {
    const QString temporary = co_await appPath().tempFilePath();
    // The temporary copy holds the subscription's credentials: it never outlives the save. Removed below
    // on every path; a process killed meanwhile leaves it to the next start, which empties the folder.
    co_await TempFolder::write(temporary, bytes);
    // A large subscription is megabytes, and its download grew buffers that are freed by now: the heap
    // they held goes back to the system before the core reads the text.
    bytes = QByteArray();
    releaseFreedHeapSoon();

    QString rejection;
    std::exception_ptr failure;
    try {
        QString checked = temporary;
        QCoro::Task<QString> validating = services.validate(std::move(checked));
        rejection = co_await std::move(validating);
        if (rejection.isEmpty()) {
            QCoro::Task<QString> locating = _getFile(profile, false);
            const QString target = co_await std::move(locating);
            co_await FileExt::safeCopy(temporary, target);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        co_await FileSystemEntityExt::safeDelete(temporary);
    } catch (const std::exception& error) {
        commonPrint().log(QString::fromUtf8(error.what()), LogLevel::warning);
    }
    if (failure)
        std::rethrow_exception(failure);
    if (rejection == noReplyText(ActionMethod::validateConfig))
        throw std::runtime_error(rejection.toStdString());
    if (!rejection.isEmpty()) {
        // The core's words go to the log; the user reads that the subscription could not be read.
        commonPrint().log(QStringLiteral("the core refused the profile text: ") + rejection, LogLevel::warning);
        throw SubscriptionUnreadableError(rejection);
    }

    profile.lastUpdateDate = Clock::instance().nowLocal();
    co_return profile;
}

} // namespace ProfileExtension

} // namespace velyn
