// The controller never sees the screens.
#include "app_controller.h"
#include "home/home_style.h"
