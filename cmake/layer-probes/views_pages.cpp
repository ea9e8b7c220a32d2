// The home shell's areas never see the top-level pages.
#include "views/home/home_style.h"
#include "pages/top_level_pages.h"
