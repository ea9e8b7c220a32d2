// The toolkit never sees the controller.
#include "widgets/scaffold/controller_link.h"
#include "controller.h"
