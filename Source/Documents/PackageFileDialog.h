// Open and save dialogs that treat a comic package (a folder named "*.fyn" or "*.fyntpl") as one
// file: choosing it, or double-clicking it, picks it; it is never entered.
#pragma once

#include <QFileDialog>

class PackageFileDialog : public QFileDialog
{
    Q_OBJECT

public:
    PackageFileDialog(QWidget* parent, const QString& caption, QFileDialog::AcceptMode mode);

    // Whether the path names a package folder by its extension.
    static bool isPackagePath(const QString& path);
    // The path chosen; empty while nothing was.
    QString chosenPath() const { return _chosen; }

    // Modal dialogs: the chosen path, empty when cancelled.
    static QString getOpenPath(QWidget* parent);
    static QString getSavePath(QWidget* parent, const QString& suggestedPath);
    // The folder a dialog starts in: the user's documents folder, else the home folder.
    static QString startingFolder();

public slots:
    void accept() override;

private:
    void _enteredDirectory(const QString& path);
    void _currentChanged(const QString& path);
    QString _chosen;
};
