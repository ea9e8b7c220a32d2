// The records and utilities see nothing above them.
#include "common/json.h"
#include "core/core_service.h"
