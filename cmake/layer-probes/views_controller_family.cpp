// Nor any of its families.
#include "home/home_style.h"
#include "common_controller_ext.h"
