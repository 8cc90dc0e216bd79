#include "Documents/PackageFileDialog.h"

#include "Documents/ComicDocument.h"

#include <QFileInfo>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

PackageFileDialog::PackageFileDialog(QWidget* parent, const QString& caption, QFileDialog::AcceptMode mode)
    : QFileDialog(parent, caption)
{
    // The platform dialog would step into the packages.
    setOption(QFileDialog::DontUseNativeDialog, true);
    setAcceptMode(mode);
    if (mode == QFileDialog::AcceptOpen) {
        setFileMode(QFileDialog::ExistingFile);
        setNameFilters({tr("Comics (*.%1 *.%2 *.%3)").arg(FYDocumentExtension, FYTemplateExtension, FY1DocumentExtension),
                        tr("All files (*)")});
    } else {
        setFileMode(QFileDialog::AnyFile);
        setNameFilter(tr("Comic (*.%1)").arg(FYDocumentExtension));
        setDefaultSuffix(FYDocumentExtension);
    }
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty())
        setDirectory(documents);
    connect(this, &QFileDialog::directoryEntered, this, &PackageFileDialog::_enteredDirectory);
}

bool PackageFileDialog::isPackagePath(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == FYDocumentExtension || suffix == FYTemplateExtension;
}

void PackageFileDialog::_enteredDirectory(const QString& path)
{
    // A double click on a package enters it: take it as the choice instead.
    if (!isPackagePath(path) || !_chosen.isEmpty())
        return;
    _chosen = QFileInfo(path).absoluteFilePath();
    QDialog::accept();
}

void PackageFileDialog::accept()
{
    const QStringList selected = selectedFiles();
    const QString path = selected.isEmpty() ? QString() : selected.front();
    if (!path.isEmpty() && isPackagePath(path)) {
        // A package is one file whether it exists (open, or replace on save) or not yet.
        if (acceptMode() == QFileDialog::AcceptOpen && !QFileInfo(path).isDir() && !QFileInfo(path).isFile())
            return;
        _chosen = QFileInfo(path).absoluteFilePath();
        QDialog::accept();
        return;
    }
    QFileDialog::accept();
    if (result() == QDialog::Accepted && _chosen.isEmpty()) {
        const QStringList files = selectedFiles();
        if (!files.isEmpty())
            _chosen = files.front();
    }
}

QString PackageFileDialog::getOpenPath(QWidget* parent)
{
    PackageFileDialog dialog(parent, tr("Open"), QFileDialog::AcceptOpen);
    return dialog.exec() == QDialog::Accepted ? dialog.chosenPath() : QString();
}

QString PackageFileDialog::getSavePath(QWidget* parent, const QString& suggestedPath)
{
    PackageFileDialog dialog(parent, tr("Save"), QFileDialog::AcceptSave);
    if (!suggestedPath.isEmpty())
        dialog.selectFile(suggestedPath);
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    QString path = dialog.chosenPath();
    if (!path.isEmpty() && QFileInfo(path).suffix().toLower() != FYDocumentExtension)
        path += u'.' + FYDocumentExtension;
    return path;
}
