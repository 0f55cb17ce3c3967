#include <platform/decimal.h>

#include <gtest/gtest.h>
