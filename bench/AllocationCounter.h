// Counts the program's heap allocations, so that a benchmark can report how many one iteration
// makes. Include it in exactly one source file of a benchmark program: it replaces the global
// operator new and delete.
#pragma once

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

inline std::atomic<long long> heapAllocationCount{0};
// Allocations the size of a picture's pixels (a 256 x 256 float tile and up).
inline constexpr std::size_t kLargeAllocationSize = 256 * 256 * 4 * sizeof(float);
inline std::atomic<long long> heapLargeAllocationCount{0};

void* operator new(std::size_t size)
{
    heapAllocationCount.fetch_add(1, std::memory_order_relaxed);
    if (size >= kLargeAllocationSize)
        heapLargeAllocationCount.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

// Reports the allocations per iteration made between its construction and report() (or its
// destruction, when report() was not called) as the named counter; with largeName, the large
// ones (pixel buffers) too, under that name.
class AllocationCounter
{
public:
    explicit AllocationCounter(benchmark::State& state, std::string name = "allocs", std::string largeName = {})
        : _state(state), _name(std::move(name)), _largeName(std::move(largeName)),
          _start(heapAllocationCount.load()), _largeStart(heapLargeAllocationCount.load())
    {
    }
    ~AllocationCounter() { report(); }

    void report()
    {
        if (_reported)
            return;
        _reported = true;
        const long long made = heapAllocationCount.load() - _start;
        const double iterations = double(_state.iterations());
        _state.counters[_name] = iterations > 0 ? double(made) / iterations : 0;
        if (!_largeName.empty())
            _state.counters[_largeName] = double(heapLargeAllocationCount.load() - _largeStart);
    }

private:
    benchmark::State& _state;
    std::string _name;
    std::string _largeName;
    long long _start;
    long long _largeStart;
    bool _reported = false;
};
