#include "Platform/Bundle.h"

#include "Platform/Log.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <mutex>

namespace {

std::mutex& overrideLock()
{
    static std::mutex lock;
    return lock;
}

QString& overridePath()
{
    static QString path;
    return path;
}

} // namespace

QString applicationResourcesPath()
{
    {
        std::lock_guard<std::mutex> guard(overrideLock());
        if (!overridePath().isEmpty())
            return overridePath();
    }
    if (QCoreApplication::instance()) {
        const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/Resources");
        if (QFileInfo(beside).isDir())
            return QDir::cleanPath(beside);
    }
    return QDir::cleanPath(QStringLiteral(FRAMBLY_RESOURCES_DIR));
}

void setApplicationResourcesPath(const QString& path)
{
    std::lock_guard<std::mutex> guard(overrideLock());
    overridePath() = path.isEmpty() ? QString() : QDir::cleanPath(path);
}

QString pathForResource(const QString& name, const QString& type, const QString& subfolder)
{
    if (name.isEmpty())
        return QString();
    // Names never climb out of their folder.
    if (name.contains(QLatin1Char('/')) || name == QLatin1String("..") || type.contains(QLatin1Char('/')))
        return QString();
    QString path = applicationResourcesPath();
    if (!subfolder.isEmpty())
        path += QLatin1Char('/') + subfolder;
    path += QLatin1Char('/') + name;
    if (!type.isEmpty())
        path += QLatin1Char('.') + type;
    return QFileInfo(path).isFile() ? path : QString();
}

QImage applicationImageNamed(const QString& name)
{
    const QString path = pathForResource(name, QStringLiteral("png"), QStringLiteral("images"));
    QImage image;
    if (path.isEmpty() || !image.load(path)) {
        logFailure(QStringLiteral("Application image \"%1\" could not be loaded").arg(name));
        return QImage();
    }
    return image;
}
