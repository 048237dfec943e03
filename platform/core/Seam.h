#pragma once

#include <QString>

#include <atomic>

namespace platform {

// The policy of every process-wide service point (Seam below) when nothing is installed. Until the
// program's start-up requires its services, a missing one answers with its plain default, which is what
// tests of one part and tools that do not run the whole program rely on. Once required, a service used
// before it was installed is a fault of the program and fails loudly: a debug build stops with the
// service's name; a release build logs an error and tells the user once per service, through the notifier
// the shell hands over at start-up.
class Seams
{
public:
    using Handler = void (*)(const QString &service);

    static void setRequired(bool required);
    static bool required();
    static void reportMissing(const char *service);
    // The shell's way of showing the user that a service is missing (release builds).
    static void setMissingNotifier(Handler notifier);

    // Tests: see what a release build would report instead of stopping.
    static void setMissingHandlerForTesting(Handler handler);
};

enum class SeamPolicy {
    Required, // a call with nothing installed is a fault once the program requires its services
    Optional, // nothing installed means the subsystem has not started: calls go nowhere, by design
};

// One process-wide service point: the service is installed once (not owned; the installer keeps it alive
// and installs nullptr when it goes) and reached by current(). Used through inheritance, so that a service
// class reads `ShellHooks::current()`; the class names itself in `SeamName` for the loud failure. A service
// whose operations are all to be answered by the program declares them pure and names, as `Fallback`, the
// class that answers for it while nothing is installed.
template<class Service, SeamPolicy Policy = SeamPolicy::Required> class Seam
{
public:
    static Service &current()
    {
        if (Service *service = slot().load())
            return *service;
        if constexpr (Policy == SeamPolicy::Required)
            Seams::reportMissing(Service::SeamName);
        if constexpr (requires { typename Service::Fallback; }) {
            static typename Service::Fallback fallback;
            return fallback;
        } else {
            static Service fallback;
            return fallback;
        }
    }
    static void install(Service *service) { slot() = service; }
    static bool isInstalled() { return slot().load() != nullptr; }

private:
    static std::atomic<Service *> &slot()
    {
        static std::atomic<Service *> installed {nullptr};
        return installed;
    }
};

} // namespace platform
