#include "Documents/PackageFileDialog.h"

#include "Documents/ComicDocument.h"

#include <QDir>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QLineEdit>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace {

// Packages are listed as documents, with a document's icon and their kind, never as folders.
class PackageIconProvider : public QFileIconProvider
{
public:
    QIcon icon(const QFileInfo& info) const override
    {
        return PackageFileDialog::isPackagePath(info.fileName()) ? QFileIconProvider::icon(QFileIconProvider::File)
                                                                 : QFileIconProvider::icon(info);
    }
    using QFileIconProvider::icon;
    QString type(const QFileInfo& info) const override
    {
        if (!PackageFileDialog::isPackagePath(info.fileName()))
            return QFileIconProvider::type(info);
        return info.suffix().compare(FYTemplateExtension, Qt::CaseInsensitive) == 0
                   ? QObject::tr("Frambly Nixel Template")
                   : QObject::tr("Frambly Nixel Document");
    }
};

}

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
    // One provider for every dialog, alive as long as any of their views may ask it.
    static PackageIconProvider packageIcons;
    setIconProvider(&packageIcons);
    setDirectory(startingFolder());
    connect(this, &QFileDialog::directoryEntered, this, &PackageFileDialog::_enteredDirectory);
    connect(this, &QFileDialog::currentChanged, this, &PackageFileDialog::_currentChanged);
}

QString PackageFileDialog::startingFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir())
        return documents;
    return QDir::homePath();
}

void PackageFileDialog::_currentChanged(const QString& path)
{
    // A package picked in the list names the file, as a document would (folders are left out
    // of the name field otherwise).
    if (!isPackagePath(path))
        return;
    if (auto* name = findChild<QLineEdit*>(u"fileNameEdit"_s))
        name->setText(QFileInfo(path).fileName());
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
    if (!suggestedPath.isEmpty()) {
        // The dialog shows the folder the proposed name is in; a proposal in a folder that
        // does not exist is made in the starting folder instead.
        const QFileInfo suggested(suggestedPath);
        if (suggested.absoluteDir().exists())
            dialog.setDirectory(suggested.absolutePath());
        dialog.selectFile(suggested.fileName());
    }
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    QString path = dialog.chosenPath();
    if (!path.isEmpty() && QFileInfo(path).suffix().toLower() != FYDocumentExtension)
        path += u'.' + FYDocumentExtension;
    return path;
}
