// What lies below the screens never sees the UI toolkit.
#include "state/state_container.h"
#include "widgets/overlay_host.h"
