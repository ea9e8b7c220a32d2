// Nor do the pages.
#include "top_level_pages.h"
#include "app_controller.h"
