#pragma once

#include <functional>

// The engine's rand(): every random choice of the transitions and display types draws from it. Seeded
// once when a player is made; tests install a scripted source.
class EngineRandom
{
public:
    // A non-negative integer, like rand().
    static int next();
    static void seed(unsigned seed);
    // Scripted draws for tests (empty: back to the seeded generator).
    static void setSourceForTesting(std::function<int()> source);
};
