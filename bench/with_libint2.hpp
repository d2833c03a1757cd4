// libint2, the yardstick of the integral benchmarks, when it is installed.
#pragma once

#ifdef QV_BENCH_LIBINT2
// Boost's small vectors inside libint2 trip a false -Wstringop-overread
// when their copies are inlined here.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wstringop-overread"
#include <libint2.hpp>
#pragma GCC diagnostic pop
#endif
