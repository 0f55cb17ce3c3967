#include "notificationcenter.h"
