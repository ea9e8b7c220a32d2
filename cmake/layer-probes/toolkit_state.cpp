// Nor the global state.
#include "state/global_state.h"
#include "widgets/scaffold/controller_link.h"
