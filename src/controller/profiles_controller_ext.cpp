/*
 * Keeps the profile list and the current selection in step. Changes to the list go through two
 * helpers that write to the stored list when there is one and to the plain list otherwise; a new
 * profile may become the current one, an update of the current one schedules an apply, and a
 * deletion moves the selection on or switches off. Coroutines that wait check the controller's
 * lifetime before they use it again. Global rules are checked line by line before they are stored,
 * and a change to them also schedules an apply.
 */
#include "profiles_controller_ext.h"

#include "app_controller.h"
#include "common/clock.h"
#include "common/detached.h"
#include "common/error_text.h"
#include "common/identifiers.h"
#include "common/print.h"
#include "common_controller_ext.h"
#include "config_build/profile_extension.h"
#include "core/core_controller.h"
#include "core_controller_ext.h"
#include "l10n/app_localizations.h"
#include "setup_controller_ext.h"
#include "state/app_state_providers.h"
#include "state/database_providers.h"
#include "state/global_state.h"
#include "state/profile_inputs.h"
#include "state/settings_providers.h"
#include "storage/app_path.h"
#include "storage/file_ext.h"

#include <functional>
#include <memory>
#include <optional>

namespace velyn {

namespace {

// Profile 42 gets the key profile_42, which keeps its updating flag apart from those of other
// profiles.
QString updatingKeyOf(qint64 id) {
    return QStringLiteral("profile_") + QString::number(id);
}

// The profile list of the container: the stored list when storage runs it, a plain list otherwise.
void storeProfile(ProviderContainer& ref, const Profile& profile) {
    ProfilesInput& list = ref.notifier(profilesProvider);
    // The stored list has to be changed through its own put, while the plain list is given a whole
    // new state.
    if (auto* stored = dynamic_cast<Profiles*>(&list)) {
        stored->put(profile);
        return;
    }
    list.setState(copyAndAddProfile(list.state(), profile).a);
}

void removeProfile(ProviderContainer& ref, qint64 id) {
    ProfilesInput& list = ref.notifier(profilesProvider);
    if (auto* stored = dynamic_cast<Profiles*>(&list)) {
        stored->del(id);
        return;
    }
    QList<Profile> remaining = list.state();
    // An id that is not listed removes nothing, and the same list is set again.
    remaining.removeIf([id](const Profile& profile) { return profile.id == id; });
    list.setState(remaining);
}

// Whether an automatically updated profile is due: never updated, or its interval has run out.
bool isDue(const Profile& profile, qint64 nowMillis) {
    if (!profile.lastUpdateDate)
        return true;
    const qint64 interval =
        std::chrono::duration_cast<std::chrono::milliseconds>(profile.autoUpdateDuration).count();
    // The comparison is strict: updated at 1000000 ms with an interval of 3600000, a profile is
    // due from 4600001 on.
    return profile.lastUpdateDate->toMSecsSinceEpoch() + interval < nowMillis;
}

// Downloads a new profile for the address; the result lands in `added`.
QCoro::Task<void> downloadNew(QString url, std::shared_ptr<std::optional<Profile>> added) {
    // The address is a by-value parameter and the result is shared, so neither depends on the
    // caller's frame. A download that throws leaves the result empty.
    const Profile fresh = Profile::normal([] { return snowflake().id(); }, std::nullopt, url);
    *added = co_await profileFiles().update(fresh);
}

} // namespace

void ProfilesControllerExt::tellFailedWrites() {
    // The plain list has no writes that could fail, so there is nothing to listen to.
    auto* stored = dynamic_cast<Profiles*>(&m_app.ref().notifier(profilesProvider));
    if (!stored)
        return;
    // The same words as a failed settings save: the user's change did not stay, whichever store refused it.
    stored->onWriteFailed([alive = m_app.lifetime().watch()](const QString&) {
        // The handler may be called after the controller has gone, so it carries its own watch and
        // then stays silent.
        if (alive.alive())
            globalState().showNotifier(appLocalizations().settingsSaveFailed());
    });
}

void ProfilesControllerExt::setUpdating(qint64 id, bool updating) {
    m_app.ref().notifier(isUpdatingProvider(updatingKeyOf(id))).setState(updating);
}

QCoro::Task<void> ProfilesControllerExt::addProfileFormURL(QString url) {
    const LifetimeWatch alive = m_app.lifetime().watch();
    // The program has no page stack above the home shell to unwind: the profiles page is a tab of it.
    m_app.common().toPage();
    auto added = std::make_shared<std::optional<Profile>>();
    // The loading wrapper runs a task without a result, so the profile comes back through the
    // shared optional.
    const std::function<QCoro::Task<void>()> download = [url, added] { return downloadNew(url, added); };
    const QString title = appLocalizations().addProfile();
    co_await m_app.common().loadingRun(download, LoadingTag::profiles, false, title);
    alive.check();
    // Still empty when the download brought no profile; the list is then left alone.
    if (*added)
        putProfile(**added);
}

void ProfilesControllerExt::putProfile(const Profile& profile) {
    ProviderContainer& ref = m_app.ref();
    storeProfile(ref, profile);
    // Selects the profile only when none is selected, so adding one never takes the place of the
    // user's choice. The list is written first, so the new id already names a listed profile.
    if (!ref.read(currentProfileIdProvider))
        ref.notifier(currentProfileIdProvider).setState(profile.id);
}

QCoro::Task<void> ProfilesControllerExt::autoUpdateProfiles() {
    const LifetimeWatch alive = m_app.lifetime().watch();
    // A copy is walked, because each update changes the list while the loop is still running.
    const QList<Profile> profiles = m_app.ref().read(profilesProvider);
    for (const Profile& profile : profiles) {
        // The clock is read anew for each profile, since the updates before it may have taken
        // long. A profile without an address has nothing to download.
        if (!profile.autoUpdate || !isDue(profile, Clock::instance().nowMillis()) || profile.url.isEmpty())
            continue;
        std::exception_ptr failure;
        try {
            co_await updateProfile(profile);
            alive.check();
        } catch (...) {
            rethrowIfOwnerGone();
            failure = std::current_exception();
        }
        // One profile that cannot be updated must not hold up the others.
        if (failure)
            commonPrint().log(QStringLiteral("autoUpdateProfile(") + profile.label +
                                  QStringLiteral(") failed: ") + errorText(failure),
                              LogLevel::error);
    }
}

QCoro::Task<void> ProfilesControllerExt::updateProfile(Profile profile, bool showLoading) {
    const LifetimeWatch alive = m_app.lifetime().watch();
    if (showLoading)
        setUpdating(profile.id, true);
    std::exception_ptr failure;
    try {
        const Profile updated = co_await profileFiles().update(profile);
        alive.check();
        ProviderContainer& ref = m_app.ref();
        // Uses storeProfile and not putProfile, so an update never changes the selection. Only the
        // profile in force needs a new apply; with nothing selected the comparison below is false.
        storeProfile(ref, updated);
        if (ref.read(currentProfileIdProvider) == profile.id)
            m_app.setup().applyProfileDebounce();
    } catch (...) {
        rethrowIfOwnerGone();
        failure = std::current_exception();
    }
    // The failure may have come after a wait that outlived the controller.
    alive.check();
    // Cleared on success and failure alike, and before the rethrow, or the profile would keep
    // showing as updating.
    setUpdating(profile.id, false);
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<void> ProfilesControllerExt::deleteProfile(qint64 id) {
    ProviderContainer& ref = m_app.ref();
    // Removed from the list first, so the choice of a successor below cannot pick the deleted
    // profile.
    removeProfile(ref, id);
    // The files are cleaned up detached; the list and the selection do not wait for the disk or
    // the core.
    runDetached(clearEffect(id), QStringLiteral("clearEffect"));
    if (ref.read(currentProfileIdProvider) != id)
        co_return;
    const QList<Profile> remaining = ref.read(profilesProvider);
    if (!remaining.isEmpty()) {
        // With profiles 3, 5 and 7 and 3 current, deleting 3 makes 5 the current one.
        ref.notifier(currentProfileIdProvider).setState(remaining.first().id);
        co_return;
    }
    // The last profile is gone: there is nothing left to run on, so the selection is emptied and
    // the service switched off.
    ref.notifier(currentProfileIdProvider).setState(std::nullopt);
    runDetached(m_app.setup().updateStatus(false), QStringLiteral("updateStatus"));
}

QCoro::Task<void> ProfilesControllerExt::clearEffect(qint64 id) {
    const LifetimeWatch alive = m_app.lifetime().watch();
    const QString name = QString::number(id);
    // Both paths come from the id alone, so this works after the profile has left the list.
    const QString file = co_await appPath().getProfilePath(name);
    alive.check();
    co_await FileSystemEntityExt::safeDelete(file);
    alive.check();
    const QString providers = co_await appPath().getProvidersDirPath(name);
    alive.check();
    // The core owns what it downloaded for the profile; what it answers changes nothing here.
    co_await m_app.core().coreController().deleteFile(providers);
}

namespace {

// The profile file operations with the process-wide core and download.
class StandardProfileFiles final : public ProfileFiles {
public:
    QCoro::Task<Profile> update(Profile profile) override {
        Profile updated = co_await ProfileExtension::update(std::move(profile));
        co_return updated;
    }

    QCoro::Task<Profile> saveFile(Profile profile, QByteArray bytes) override {
        Profile saved = co_await ProfileExtension::saveFile(std::move(profile), std::move(bytes));
        co_return saved;
    }
};

} // namespace

ProfileFiles& profileFiles() {
    // Created on first use and shared from then on; it holds no state of its own.
    static StandardProfileFiles files;
    return files;
}

} // namespace velyn

namespace velyn {

namespace {

// A stored rule must be a line the core can read: a known type, no empty part, no line break.
void checkRuleLine(const QString& line) {
    const auto refuse = [&line] {
        throw RuleFormatError("The rule \"" + line.toStdString() + "\" is not a rule line");
    };
    if (line.trimmed().isEmpty() || line.contains(QLatin1Char('\n')) || line.contains(QLatin1Char('\r')))
        refuse();
    const ParsedRule rule = ParsedRule::parseString(line);
    // The type is checked on the text before the first comma, trimmed, so "DOMAIN ,a,b" is looked
    // up as DOMAIN.
    if (!ruleActionFromText(line.section(QLatin1Char(','), 0, 0).trimmed()))
        refuse();
    // Two types keep their parts in other fields: SUB_RULE has its target in subRule, and RULE_SET
    // has its payload in ruleProvider. MATCH applies to everything and is the one type allowed
    // without a payload.
    const QString target = rule.ruleAction == RuleAction::SUB_RULE ? rule.subRule.value_or(QString())
                                                                    : rule.ruleTarget.value_or(QString());
    const QString payload = rule.ruleAction == RuleAction::RULE_SET ? rule.ruleProvider.value_or(QString())
                                                                     : rule.content.value_or(QString());
    if (target.trimmed().isEmpty() || (rule.ruleAction != RuleAction::MATCH && payload.trimmed().isEmpty()))
        refuse();
}

} // namespace

QCoro::Task<QStringList> ProfilesControllerExt::globalRules() {
    const LifetimeWatch alive = m_app.lifetime().watch();
    GlobalRulesInput& rules = m_app.ref().notifier(globalRulesProvider);
    QCoro::Task<QList<Rule>> reading = rules.current();
    const QList<Rule> stored = co_await std::move(reading);
    alive.check();
    QStringList values;
    values.reserve(stored.size());
    for (const Rule& rule : stored)
        values.append(rule.value);
    co_return values;
}

QCoro::Task<void> ProfilesControllerExt::setGlobalRules(QStringList values) {
    const LifetimeWatch alive = m_app.lifetime().watch();
    // Every line is checked before any is stored, so one refused line throws and leaves the stored
    // rules as they were.
    for (const QString& value : values)
        checkRuleLine(value);
    GlobalRulesInput& rules = m_app.ref().notifier(globalRulesProvider);
    QCoro::Task<void> storing = rules.setAll(values);
    co_await std::move(storing);
    alive.check();
    // The configuration's added rules changed: the next apply writes them.
    m_app.setup().applyProfileDebounce();
}

} // namespace velyn
