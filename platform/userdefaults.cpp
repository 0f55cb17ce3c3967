#include "userdefaults.h"
