// Nor any of its families.
#include "widgets/scaffold/controller_link.h"
#include "controller_setup.h"
