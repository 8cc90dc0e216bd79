// Writes the blank template through the document's own package writer.
// Usage: make-blank-template <folder>/Blank.fyntpl   (the repository keeps Resources/Templates/)
#include "Documents/BlankTemplate.h"
#include "Platform/Runtime/Application.h"

#include <QDir>
#include <QFileInfo>

#include <cstdio>

int main(int argc, char** argv)
{
    // Must come before the Application is constructed, because Qt chooses its platform plug-in
    // then. A non-empty value from the caller is kept.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen")
                                                                    : qgetenv("QT_QPA_PLATFORM"));
    Application app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-blank-template <path>.fyntpl\n");
        return 2;
    }
    const QString path = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    // The package is a folder, so an earlier one is removed whole to keep its old files out of the
    // new one.
    if (QFileInfo::exists(path))
        QDir(path).removeRecursively();
    QString error;
    // A failed write exits with 1, wrong usage with 2.
    if (!BlankTemplate::write(path, true, &error)) {
        std::fprintf(stderr, "make-blank-template: %s\n", qPrintable(error));
        return 1;
    }
    return 0;
}
