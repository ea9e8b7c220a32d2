// Nor do the pages.
#include "app_controller.h"
#include "top_level_pages.h"
