// Nor any of its families.
#include "widgets/scaffold/controller_link.h"
#include "setup_controller_ext.h"
