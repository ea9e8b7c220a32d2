// Screens reach the controller through their area's services only.
#include "views/home/home_style.h"
#include "controller.h"
