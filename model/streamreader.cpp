#include "streamreader.h"
