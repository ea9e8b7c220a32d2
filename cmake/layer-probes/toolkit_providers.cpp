// Nor the state container and its providers.
#include "widgets/scaffold/controller_link.h"
#include "state/state_container.h"
