// The libFuzzer program of one harness, named by FRAMBLY_FUZZ_TARGET.
#include "FuzzTargets.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzSetUp();
    // An unknown name stops the program here, before the first input, so the lookup below can use
    // its pointer without a null test.
    if (!fuzzTarget(FRAMBLY_FUZZ_TARGET)) {
        std::fprintf(stderr, "no fuzz target %s\n", FRAMBLY_FUZZ_TARGET);
        std::abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const FuzzTarget* target = fuzzTarget(FRAMBLY_FUZZ_TARGET);
    target->run(data, size);
    return 0;
}
