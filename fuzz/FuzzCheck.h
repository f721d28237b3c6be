#pragma once

// FUZZ_CHECK(condition): stops the fuzz run with a message when a property every input must keep is
// broken, so libFuzzer saves the input as a crash. Used only by the programs in this folder.

#include <cstdio>
#include <cstdlib>

#define FUZZ_CHECK(condition)                                                                                \
    do {                                                                                                     \
        if (!(condition)) {                                                                                  \
            std::fprintf(stderr, "%s:%d: property broken: %s\n", __FILE__, __LINE__, #condition);            \
            std::abort();                                                                                    \
        }                                                                                                    \
    } while (false)
