// The About window: the application's name and version on white, and buttons that open the
// bundled "Acknowledgements" and "LicenseAgreement" PDFs in the system's viewer.
#pragma once

#include <QDialog>
#include <QUrl>

#include <functional>

class QLabel;

class AboutController : public QDialog
{
    Q_OBJECT

public:
    using Opener = std::function<bool(const QUrl&)>;

    // White, centred, showing the application's version (the field keeps its text when the
    // application has none).
    explicit AboutController(QWidget* parent = nullptr);

    QLabel* versionField() const { return _versionField; }

    // Open the bundle's PDF documents; false (logged) when the file is missing or no viewer
    // took it.
    bool showAcknowledgements();
    bool showLicenseAgreement();
    // How files are opened (tests); an empty opener restores QDesktopServices.
    static void setOpenerForTesting(Opener opener);

private:
    bool _openDocument(const QString& name);

    QLabel* _versionField = nullptr;
};
