// The toolkit never sees the controller.
#include "app_controller.h"
#include "widgets/scaffold/controller_link.h"
