/*
 * Turns the core's replies into results and its provider counters into subscription figures. The
 * reply's code decides whether its data is passed on whole or reduced to an error message. The
 * counter reader sits behind the codec that ExternalProvider names for its subscription field, so
 * a malformed counter surfaces while a provider is being decoded.
 */
#include "models/core_protocol.h"

namespace velyn {

Result<Json> ActionResult::toResult() const& {
    if (code == ResultType::success)
        return Result<Json>::success(data);
    // A string is taken as it is, because dumping it would put JSON quotes around the message.
    return Result<Json>::error(data.is_string() ? fromStd(data.get_ref<const std::string&>())
                                                : dumpJson(data));
}

Result<Json> ActionResult::toResult() && {
    if (code == ResultType::success)
        return Result<Json>::success(std::move(data));
    // The error path only reads the data to build a text, so there is nothing to gain from moving
    // it.
    return std::as_const(*this).toResult();
}

std::optional<SubscriptionInfo> subscriptionInfoFormCore(const Json& json) {
    // Null means no subscription at all, while an empty object passes and gives four zeros.
    if (json.is_null())
        return std::nullopt;
    if (!json.is_object())
        detail::wrongType("object", json);
    // A missing or null counter counts as 0, so {"Upload": 5} gives upload 5 and zeros elsewhere.
    // A value that cannot be read throws with its key added to the error.
    const auto counter = [&](const char* key) -> qint64 {
        const auto it = json.find(key);
        if (it == json.end() || it->is_null())
            return 0;
        try {
            return codec::Truncating<qint64>::read(*it);
        } catch (const JsonReadError& error) {
            throw error.under(std::string_view(key));
        }
    };
    SubscriptionInfo info;
    info.upload = counter("Upload");
    info.download = counter("Download");
    info.total = counter("Total");
    info.expire = counter("Expire");
    return info;
}

namespace codec {
std::optional<SubscriptionInfo> CoreSubscriptionInfo::read(const Json& json) {
    return subscriptionInfoFormCore(json);
}

Json CoreSubscriptionInfo::write(const std::optional<SubscriptionInfo>& info) {
    return toJson(info);
}
} // namespace codec

// The codecs and text forms of the records declared in core_protocol.h, compiled once here.
VELYN_INSTANTIATE_RECORD(Action)
VELYN_INSTANTIATE_RECORD(ActionResult)
VELYN_INSTANTIATE_RECORD(CoreEvent)
VELYN_INSTANTIATE_RECORD(Delay)
VELYN_INSTANTIATE_RECORD(ProxiesData)
VELYN_INSTANTIATE_RECORD(ExternalProvider)
VELYN_INSTANTIATE_RECORD(SetupParams)
VELYN_INSTANTIATE_RECORD(UpdateParams)
VELYN_INSTANTIATE_RECORD(InitParams)
VELYN_INSTANTIATE_RECORD(ChangeProxyParams)
VELYN_INSTANTIATE_RECORD(UpdateGeoDataParams)

} // namespace velyn
