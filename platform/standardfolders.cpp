#include "standardfolders.h"
