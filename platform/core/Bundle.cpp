/*
 * Turns names of resources and helper programs into paths, with an empty string for a name that is
 * refused or has no file. Lookups by name check the relative name first and only then ask the file
 * system; image and sound lookups go through pathForResource() once per extension. Folders are
 * worked out again on each call, so a change to the override or the environment counts from the
 * next lookup.
 */
#include "Bundle.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace platform {

namespace {

// The order is the order of preference: with both "check.png" and "check.gif" present, the png is
// found.
const QStringList kImageExtensions
    = {QStringLiteral("png"),  QStringLiteral("tiff"), QStringLiteral("tif"), QStringLiteral("jpg"),
       QStringLiteral("jpeg"), QStringLiteral("gif"),  QStringLiteral("bmp")};

const QStringList kSoundExtensions
    = {QStringLiteral("wav"), QStringLiteral("aiff"), QStringLiteral("aif"), QStringLiteral("ogg")};

// Qt knows the program's folder only once an application object exists. Before that the link
// /proc/self/exe is resolved and its last part cut off: "/opt/bin/tool" gives "/opt/bin".
QString applicationFolder()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(QLatin1Char('/'), 0, -2);
}

} // namespace

Bundle::Bundle() = default;

Bundle &Bundle::mainBundle()
{
    static Bundle bundle;
    return bundle;
}

QString Bundle::executableFolder() const
{
    return applicationFolder();
}

// The test override wins over the environment variable, which wins over the installed layout: a
// program in "/usr/bin" gets "/usr/share/corvane". The folder is not checked for existence.
QString Bundle::resourcePath() const
{
    if (!m_resourceOverride.isEmpty())
        return m_resourceOverride;
    const QByteArray env = qgetenv("CORVANE_RESOURCES");
    if (!env.isEmpty())
        return QFile::decodeName(env);
    return QDir::cleanPath(executableFolder() + QStringLiteral("/../share/corvane"));
}

bool Bundle::isSafeRelativeName(const QString &name)
{
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')))
        return false;
    // Whole path parts are compared, so "a/../b" is refused while "a..b" passes.
    const QStringList parts = name.split(QLatin1Char('/'));
    return !parts.contains(QStringLiteral("..")) && !name.contains(QChar(0));
}

QString Bundle::pathForResource(const QString &name, const QString &type, const QString &subfolder) const
{
    QString relative = type.isEmpty() ? name : name + QLatin1Char('.') + type;
    if (!subfolder.isEmpty())
        relative = subfolder + QLatin1Char('/') + relative;
    // The check comes after joining, so it covers the subfolder and the type as well as the name.
    if (!isSafeRelativeName(relative))
        return QString();
    const QString path = resourcePath() + QLatin1Char('/') + relative;
    return QFileInfo(path).isFile() ? path : QString();
}

QStringList Bundle::pathsForResourcesOfType(const QString &type, const QString &subfolder) const
{
    if (!subfolder.isEmpty() && !isSafeRelativeName(subfolder))
        return {};
    QDir dir(subfolder.isEmpty() ? resourcePath() : resourcePath() + QLatin1Char('/') + subfolder);
    QStringList result;
    // An empty filter list matches every file, so an empty type lists the whole folder.
    const QStringList filters = type.isEmpty() ? QStringList() : QStringList {QStringLiteral("*.") + type};
    for (const QString &file : dir.entryList(filters, QDir::Files, QDir::Name))
        result << dir.filePath(file);
    return result;
}

QString Bundle::pathForImageResource(const QString &name) const
{
    return pathWithAnyExtension(name, kImageExtensions);
}

QString Bundle::pathForSoundResource(const QString &name) const
{
    return pathWithAnyExtension(name, kSoundExtensions);
}

QString Bundle::pathWithAnyExtension(const QString &name, const QStringList &extensions) const
{
    if (!isSafeRelativeName(name))
        return QString();
    const QString suffix = QFileInfo(name).suffix();
    // Only an extension from the list is cut off. "check.TIFF" becomes "check" and is then tried
    // as "check.png" first, while "photo.large" keeps its dot and is tried as "photo.large.png".
    const QString stem = suffix.isEmpty() || !extensions.contains(suffix.toLower())
        ? name
        : name.left(name.size() - suffix.size() - 1);
    for (const QString &ext : extensions) {
        const QString path = pathForResource(stem, ext);
        if (!path.isEmpty())
            return path;
    }
    // The last try takes the name exactly as given, which finds a file whose extension is not in
    // the list.
    return pathForResource(name);
}

QString Bundle::pathForAuxiliaryExecutable(const QString &name) const
{
    if (!isSafeRelativeName(name) || name.contains(QLatin1Char('/')))
        return QString();
    const QString folder = executableFolder();
    // The libexec folder comes first, so a helper there hides one of the same name beside the
    // program.
    for (const QString &candidate :
         {folder + QStringLiteral("/../libexec/corvane/") + name, folder + QLatin1Char('/') + name}) {
        QFileInfo info(candidate);
        if (info.isFile() && info.isExecutable())
            return QDir::cleanPath(info.absoluteFilePath());
    }
    return QString();
}

void Bundle::setResourcePathForTesting(const QString &path)
{
    m_resourceOverride = path;
}

} // namespace platform
