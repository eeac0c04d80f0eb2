#pragma once

#include <cstdio>
#include <cstdlib>

// A property a target checks beyond "no crash": a failure aborts, so the fuzzer keeps the input and the
// replay test fails on it.
#define TAVRIN_FUZZ_CHECK(condition)                                                                         \
    do {                                                                                                     \
        if (!(condition)) {                                                                                  \
            std::fprintf(stderr, "%s:%d: property failed: %s\n", __FILE__, __LINE__, #condition);            \
            std::abort();                                                                                    \
        }                                                                                                    \
    } while (false)
