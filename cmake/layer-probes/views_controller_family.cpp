// Nor any of its families.
#include "common_controller_ext.h"
#include "home/home_style.h"
