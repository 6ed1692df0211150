#pragma once
// Header-only: a record and its size.

// What the preloaded swap counter writes into the file it is given: how many
// frames the program presented, and when it presented the latest of them.

#include <cstdint>

constexpr int SWAP_LOG_STAMPS = 8192;

struct SwapLog {
    uint64_t count;
    // CLOCK_MONOTONIC nanoseconds of swap number n at [n % SWAP_LOG_STAMPS].
    uint64_t stampNs[SWAP_LOG_STAMPS];
};
