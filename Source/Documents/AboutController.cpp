/*
 * Builds the About window once, in the constructor, and hands the bundled PDFs to a viewer. Both
 * buttons run through showAcknowledgements or showLicenseAgreement into _openDocument, which finds
 * the file, picks the opener and logs failures. The opener is one process-wide function shared by
 * all instances, and while it is empty QDesktopServices is used.
 */
#include "Documents/AboutController.h"

#include "Platform/Core/Bundle.h"
#include "Platform/Core/Log.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

AboutController::Opener& opener()
{
    // Made on first use and empty until a test sets it. _openDocument takes an empty function to
    // mean the system's viewer.
    static AboutController::Opener open;
    return open;
}

}  // namespace

void AboutController::setOpenerForTesting(Opener open)
{
    opener() = std::move(open);
}

AboutController::AboutController(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(tr("About Frambly Nixel"));
    setModal(false);
    // The window's background is white, whatever the style.
    setAutoFillBackground(true);
    // Child labels inherit the palette, so black text is set along with the white background; a
    // dark desktop theme would otherwise leave light text on white.
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    palette.setColor(QPalette::WindowText, Qt::black);
    setPalette(palette);

    auto* name = new QLabel(u"Frambly Nixel"_s, this);
    QFont nameFont = name->font();
    nameFont.setPointSizeF(nameFont.pointSizeF() * 1.8);
    nameFont.setBold(true);
    name->setFont(nameFont);
    name->setAlignment(Qt::AlignCenter);
    // The application's version when it was given one, else the build's own number.
    const QString version = QCoreApplication::applicationVersion();
    _versionField = new QLabel(tr("Version %1").arg(version.isEmpty() ? QStringLiteral(FRAMBLY_VERSION) : version), this);
    _versionField->setObjectName(u"version"_s);
    _versionField->setAlignment(Qt::AlignCenter);

    auto* acknowledgements = new QPushButton(tr("Acknowledgements"), this);
    auto* licence = new QPushButton(tr("Licence Agreement"), this);
    // The result is dropped here because _openDocument has already logged a failure.
    connect(acknowledgements, &QPushButton::clicked, this, [this] { showAcknowledgements(); });
    connect(licence, &QPushButton::clicked, this, [this] { showLicenseAgreement(); });
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(acknowledgements);
    buttons->addWidget(licence);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(name);
    layout->addWidget(_versionField);
    layout->addSpacing(12);
    layout->addLayout(buttons);
    resize(360, sizeHint().height());
    // Both centres are relative to their own rectangle, so the difference is the top left corner:
    // on a 1920 x 1080 area at the origin, a 360 x 200 window moves to 959 - 179 = 780 and 539 -
    // 99 = 440.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

bool AboutController::showAcknowledgements()
{
    return _openDocument(u"Acknowledgements"_s);
}

bool AboutController::showLicenseAgreement()
{
    return _openDocument(u"LicenseAgreement"_s);
}

bool AboutController::_openDocument(const QString& name)
{
    const QString path = pathForResource(name, u"pdf"_s);
    if (path.isEmpty()) {
        logFailure(u"AboutController: the document %1.pdf is missing"_s.arg(name));
        return false;
    }
    const QUrl url = QUrl::fromLocalFile(path);
    const bool opened = opener() ? opener()(url) : QDesktopServices::openUrl(url);
    if (!opened)
        logFailure(u"AboutController: no viewer opened %1"_s.arg(path));
    return opened;
}
