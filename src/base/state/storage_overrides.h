#pragma once

#include "state/state_container.h"

#include <vector>

namespace velyn {

class Database;

// Makes the stored-data providers follow the database: the profile list becomes a `Profiles` notifier
// (whose `setAndReorder` the start-up uses), the scripts a `Scripts` notifier, and each member of
// `addedRuleStreamProvider` a watched query of that profile's rules, dropped with the member.
std::vector<Override> buildStorageOverrides(Database& database);

} // namespace velyn
