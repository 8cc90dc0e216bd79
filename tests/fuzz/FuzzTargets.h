// Entry points of the fuzz harnesses: one per reader of outside input, each taking one input the
// way the program meets it (text, a file's bytes, a file on disk) and checking a cheap property
// of what was read where one exists. The libFuzzer programs (clang builds with FRAMBLY_FUZZING)
// and the replay test of the committed corpus (every build) call the same entry points.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct FuzzTarget
{
    const char* name;   // also the folder of its corpus under tests/fuzz/corpus/
    void (*run)(const uint8_t* data, size_t size);
};

const std::vector<FuzzTarget>& fuzzTargets();
const FuzzTarget* fuzzTarget(const char* name);

// Makes the Qt application the readers need (offscreen) unless one exists.
void fuzzSetUp();

// What a broken property does: by default prints and aborts (a crash for libFuzzer); the replay
// test records a test failure instead.
using FuzzFailureHandler = void (*)(const char* what, const char* file, int line);
void setFuzzFailureHandler(FuzzFailureHandler handler);
void fuzzFailure(const char* what, const char* file, int line);

#define FUZZ_CHECK(condition)                                                                   \
    do {                                                                                        \
        if (!(condition))                                                                       \
            fuzzFailure(#condition, __FILE__, __LINE__);                                        \
    } while (false)
