// Screens reach the controller through their area's services only.
#include "home/home_style.h"
#include "app_controller.h"
