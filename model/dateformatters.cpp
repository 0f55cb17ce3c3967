#include "dateformatters.h"
