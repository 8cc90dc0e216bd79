/*
 * Plays a burst of particles in a clear top-level window laid over a rectangle of the screen. A
 * burst places the window, gives the particle layer its bounds, starts a timed run and only then
 * shows the window. From there the layer drives everything: its change signal schedules repaints,
 * and its end signal hides the window. The pane class at the end joins this to the document window
 * through a registered factory and owns one such window, made on demand.
 */
#include "Kit/DWParticleView.h"

#include "Canvas/Overview.h"
#include "Documents/ComicDocument.h"
#include "Documents/WindowPaneServices.h"

#include <QDir>
#include <QFileDialog>
#include <QImageReader>
#include <QPainter>
#include <QResizeEvent>

#include <memory>

DWParticleView::DWParticleView(QWidget* parent)
    : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowTransparentForInput
                          | Qt::WindowDoesNotAcceptFocus)
{
    setObjectName(QStringLiteral("sparkleView"));
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_ShowWithoutActivating);
    // update() only schedules a paint, so several changes in one turn of the event loop merge into
    // one. It has several overloads, hence qOverload to pick the one without arguments.
    connect(&_particleLayer, &DWParticleLayer::particlesChanged, this, qOverload<>(&QWidget::update));
    connect(&_particleLayer, &DWParticleLayer::particleAnimationDidEnd, this, &DWParticleView::particleAnimationDidEnd);
}

void DWParticleView::oneShotInRect(const QRect& screenRect)
{
    setGeometry(screenRect);
    // Set by hand because Qt holds back the resize event of a hidden widget until it is shown,
    // while the run starts before show().
    _particleLayer.setBounds(QSizeF(screenRect.size()));
    _particleLayer.runForInterval(kOneShotSeconds);
    show();
    raise();
}

void DWParticleView::particleAnimationDidEnd(DWParticleLayer*)
{
    hide();
}

void DWParticleView::start()
{
    _particleLayer.start();
}

void DWParticleView::reset()
{
    _particleLayer.reset();
}

void DWParticleView::loadParticle()
{
    QStringList patterns;
    for (const QByteArray& format : QImageReader::supportedImageFormats())
        patterns << QStringLiteral("*.") + QString::fromLatin1(format);
    // Without a parent, the panel is owned by nobody and deletes itself on closing. open() returns
    // at once; the choice arrives later through fileSelected, and a cancelled panel leaves the
    // picture as it was.
    auto* panel = new QFileDialog(nullptr, tr("Choose a Particle Picture"), QDir::homePath() + QStringLiteral("/Pictures"),
                                  tr("Pictures (%1)").arg(patterns.join(QLatin1Char(' '))));
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->setFileMode(QFileDialog::ExistingFile);
    connect(panel, &QFileDialog::fileSelected, this, [this](const QString& path) { _particleLayer.setParticlePath(path); });
    panel->open();
}

void DWParticleView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Source mode replaces the pixels. Blending a transparent fill over them would change nothing,
    // and the particles of the last frame would stay.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(rect(), Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    _particleLayer.paint(painter);
}

void DWParticleView::resizeEvent(QResizeEvent* event)
{
    _particleLayer.setBounds(QSizeF(event->size()));
    QWidget::resizeEvent(event);
}

namespace {

class ParticleWindowPane : public ParticleBurstPane
{
public:
    void oneShotInRect(const QRect& screenRect) override
    {
        if (!_view)
            _view = std::make_unique<DWParticleView>();
        _view->oneShotInRect(screenRect);
    }
    // This is the smart pointer's reset: it destroys the window, and the next burst makes a new
    // one.
    void clean() override { _view.reset(); }

private:
    // Made at the first burst: most documents never play one.
    std::unique_ptr<DWParticleView> _view;
};

} // namespace

void DWParticleView::registerParticleWindowPane()
{
    ComicWindow::registerPaneFactory(WindowPane::ParticleWindow, [](ComicWindow&, QWidget*, ComicDocument*) {
        return std::make_unique<ParticleWindowPane>();
    });
}
