// Nor the state container and its providers.
#include "state/state_container.h"
#include "widgets/scaffold/controller_link.h"
