/*
 * Draws numbers from a generator private to each thread, or from that thread's scripted source
 * while one is set.
 */
#include "EngineRandom.h"

#include <random>

namespace {
thread_local std::minstd_rand t_generator(1);
thread_local std::function<int()> t_source;
} // namespace

int EngineRandom::next()
{
    if (t_source)
        return t_source();
    return int(t_generator() & 0x7fffffff);
}

void EngineRandom::seed(unsigned seed)
{
    // Affects the calling thread only; zero counts as 1.
    t_generator.seed(seed ? seed : 1);
}

void EngineRandom::setSourceForTesting(std::function<int()> source)
{
    t_source = std::move(source);
}
