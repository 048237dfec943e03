#pragma once

#include <functional>

// Runs a function on the main thread's event loop on a later turn, without waiting for it; the function
// keeps what it captured until it has run. Without an application object there is no event loop to
// queue on, and the function runs at once.
void asyncPerformOnMainThread(std::function<void()> function);
