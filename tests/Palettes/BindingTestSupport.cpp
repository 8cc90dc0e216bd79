// Gives the bindable test object its meta-object.
#include "BindingTestSupport.h"
