// Nor any of its families.
#include "views/home/home_style.h"
#include "controller_common.h"
