#include "undomanager.h"
