// Screens reach the controller through their area's services only.
#include "app_controller.h"
#include "home/home_style.h"
