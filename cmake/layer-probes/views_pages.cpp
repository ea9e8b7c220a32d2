// The home shell's areas never see the top-level pages.
#include "home/home_style.h"
#include "top_level_pages.h"
