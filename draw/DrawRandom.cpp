/*
 * Keeps one function-local Mersenne Twister, reseeds it from eight random_device words, and draws
 * uniform positions from it.
 */
#include "DrawRandom.h"

std::mt19937_64& DrawRandom() {
    static std::mt19937_64 generator;
    return generator;
}

void SeedDrawRandom() {
    std::random_device device;
    std::seed_seq seed{device(), device(), device(), device(), device(), device(), device(), device()};
    DrawRandom().seed(seed);
}

int RandomPosition(int count) {
    // count must be at least 1: the range is 0 to count - 1.
    std::uniform_int_distribution<int> distribution(0, count - 1);
    return distribution(DrawRandom());
}
