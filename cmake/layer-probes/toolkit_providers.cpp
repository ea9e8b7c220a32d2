// Nor the state container and its providers.
#include "widgets/scaffold/controller_link.h"
#include "providers/state_container.h"
