#pragma once

#include <QString>
#include <QStringList>

namespace platform {

// The program's resources and sibling programs, found relative to the running executable, laid out
// like the installed tree: bin/<program>, libexec/corvane/<helper>, share/corvane/<resources>.
// The environment variable CORVANE_RESOURCES names another resource folder (tests use it).
class Bundle
{
public:
    static Bundle &mainBundle();

    QString resourcePath() const;
    QString executableFolder() const;

    // The resource "name.type" (type may be empty when the name carries its extension), optionally in a
    // subfolder of the resources. Empty when there is no such file. Names that would leave the resource
    // folder ("..", absolute paths) are refused.
    QString pathForResource(const QString &name, const QString &type = QString(),
                            const QString &subfolder = QString()) const;

    // Every resource of a type ("xml", "png"...) in a subfolder, sorted by name.
    QStringList pathsForResourcesOfType(const QString &type, const QString &subfolder = QString()) const;

    // An image resource looked up by name whatever its extension ("queued" finds "queued.png",
    // "check.tiff" finds "check.png" as well).
    QString pathForImageResource(const QString &name) const;

    // A sound resource looked up the same way ("photo_click" finds "photo_click.wav").
    QString pathForSoundResource(const QString &name) const;

    // A helper program shipped with Corvane (Reelsmith, VRKCrashReporter).
    QString pathForAuxiliaryExecutable(const QString &name) const;

    // Tests point the bundle at another resource folder; an empty path goes back to the default.
    void setResourcePathForTesting(const QString &path);

private:
    Bundle();
    static bool isSafeRelativeName(const QString &name);
    QString pathWithAnyExtension(const QString &name, const QStringList &extensions) const;

    QString m_resourceOverride;
};

} // namespace platform
