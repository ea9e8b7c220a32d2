// The toolkit never sees the controller.
#include "widgets/scaffold/controller_link.h"
#include "app_controller.h"
