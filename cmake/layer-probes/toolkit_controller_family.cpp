// Nor any of its families.
#include "setup_controller_ext.h"
#include "widgets/scaffold/controller_link.h"
