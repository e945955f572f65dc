#pragma once

#include <random>

// The program's one random generator, seeded once at start from the system's entropy source.
std::mt19937_64& DrawRandom();
void SeedDrawRandom();
// A position from 0 to count - 1, every position equally likely.
int RandomPosition(int count);
