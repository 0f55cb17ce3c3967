#include <model/streamreader.h>

#include <gtest/gtest.h>
