// Nor do the pages.
#include "pages/top_level_pages.h"
#include "controller.h"
