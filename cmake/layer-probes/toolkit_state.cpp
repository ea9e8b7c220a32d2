// Nor the global state.
#include "widgets/scaffold/controller_link.h"
#include "state/global_state.h"
