#include <platform/decimal.h>

#include <benchmark/benchmark.h>
