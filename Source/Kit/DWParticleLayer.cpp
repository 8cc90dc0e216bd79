/*
 * Simulates square particles and paints them. Each timeout runs timerFired(), which may rebuild
 * the timer at the other rate, then runParticleSystem(), which has animateParticles() give birth,
 * age and move, announces the change and ends a timed run. The simulation takes numbers and time
 * only through _nextRandom() and _now(), so the order of the draws is part of a repeatable result.
 * Bounds must be set first: in empty ones a particle is removed in the tick that bore it.
 */
#include "Kit/DWParticleLayer.h"

#include "Platform/Core/Bundle.h"

#include <QDateTime>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <random>

float randomValueBetweenLimits(float lo, float hi, std::uint32_t generatorValue)
{
    // The value 805 shifts to 50, so limits of -100 and 100 give 0.
    const std::uint32_t r = generatorValue >> 4;
    return lo + float(r % 100) / 100.0f * (hi - lo);
}

// ---- Particle ----

DWParticle DWParticle::initWithParticle(const DWParticle& other)
{
    // Origin, size, angle and opacity are not taken over; they keep the defaults of a new
    // particle.
    DWParticle copy(other.lifeSpan);
    copy.position = other.position;
    copy.vector = other.vector;
    copy.age = other.age;
    copy.spin = other.spin;
    return copy;
}

QTransform DWParticle::transform() const
{
    // Angle 0 gives the identity, π/2 squeezes the square onto its diagonal, and π swaps x and y.
    const qreal c = std::cos(qreal(angle));
    const qreal along = (1 + c) / 2, across = (1 - c) / 2;
    return QTransform(along, across, across, along, 0, 0);
}

// ---- Emitter ----

DWParticleLayer::DWParticleLayer(QObject* parent)
    : QObject(parent)
{
    const QString path = pathForResource(QStringLiteral("sparkle"), QStringLiteral("png"), QStringLiteral("images"));
    if (!path.isEmpty()) {
        _image = QImage(path);
        _particleName = QFileInfo(path).fileName();
    }
    // Shared, because copying a std::function copies the lambda in it; all copies then advance one
    // generator.
    auto generator = std::make_shared<std::mt19937>(std::uint32_t(QDateTime::currentMSecsSinceEpoch()));
    _random = [generator] { return std::uint32_t((*generator)()); };
    _clock = [] { return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0; };
    createTimer();
}

DWParticleLayer::~DWParticleLayer()
{
    removeTimer();
}

std::uint32_t DWParticleLayer::_nextRandom()
{
    // Calling an empty std::function would throw; 0 makes each random value its lower limit.
    return _random ? _random() : 0;
}

double DWParticleLayer::_now() const
{
    return _clock ? _clock() : 0.0;
}

void DWParticleLayer::createTimer()
{
    // 1/30 s at the fast rate, 0.1 s otherwise; created paused.
    _timer.setTimerType(Qt::PreciseTimer);
    // The fast rate rounds to 33 ms.
    _timer.setInterval(_fps == 1 ? int(std::lround(1000.0f / 30.0f)) : 100);
    disconnect(&_timer, nullptr, this, nullptr);
    connect(&_timer, &QTimer::timeout, this, &DWParticleLayer::timerFired);
}

void DWParticleLayer::removeTimer()
{
    _timer.stop();
    disconnect(&_timer, nullptr, this, nullptr);
}

void DWParticleLayer::start()
{
    _timer.start();
    // Setting _lastTime too keeps a pause out of the first tick's movement.
    _lastTime = _startTime = _now();
}

void DWParticleLayer::runForInterval(double seconds)
{
    // The length stays set, so a later plain start() is also timed.
    _duration = seconds;
    start();
}

void DWParticleLayer::reset()
{
    _timer.stop();
    _elapsedTime = 0;
    _lastTime = 0;
    _particles.clear();
    emit particlesChanged();
}

void DWParticleLayer::setParticlePath(const QString& path)
{
    _particleName = QFileInfo(path).fileName();
    QImageReader reader(path);
    _image = reader.read();  // the first image of the file; none when it cannot be read
}

void DWParticleLayer::timerFired()
{
    // _fps 1 belongs to tweening off and 0 to tweening on. A change made by setTweening() takes
    // effect here, at the next tick.
    if ((_fps == 1 && _tweening) || (_fps == 0 && !_tweening)) {
        _fps = _fps == 1 ? 0 : 1;
        // Read before removeTimer() stops the timer, so a tick called by hand does not set a
        // paused one going.
        const bool running = _timer.isActive();
        removeTimer();
        createTimer();
        if (running)
            _timer.start();
    }
    runParticleSystem();
}

void DWParticleLayer::runParticleSystem()
{
    const double now = _now();
    animateParticles(now);
    _lastTime = now;
    _elapsedTime = now - _startTime;
    emit particlesChanged();
    // A run without a length goes on until it is reset.
    if (_duration > 0 && now - _startTime > _duration) {
        // Reset comes before the signal: a receiver may start a new run at once, which a later
        // reset would stop.
        reset();
        emit particleAnimationDidEnd(this);
    }
}

void DWParticleLayer::animateParticles(double now)
{
    // A clock that steps back gives 0, so particles never grow younger or move backwards in time.
    const float dt = std::max(0.0f, float(now - _lastTime));
    // Continuous mode adds at most one particle per tick; burst mode waits until the last one is
    // gone, then makes a full set.
    if (_birthMode == Continuous) {
        if (int(_particles.size()) < _particleCount)
            birthNewParticle();
    } else if (_birthMode == Burst) {
        if (_particles.empty())
            doBurstBirthMode();
    }
    const float w = float(_bounds.width()), h = float(_bounds.height());
    // Runs from the end, so erasing shifts only particles already handled. The test before the
    // decrement also keeps an empty list from wrapping round.
    for (size_t i = _particles.size(); i-- > 0;) {
        DWParticle& p = _particles[i];
        p.age += dt;
        if (p.percentLifeRemaining() <= 0) {
            // After the erase p no longer refers to this particle, so the loop must go on at once.
            _particles.erase(_particles.begin() + std::ptrdiff_t(i));
            continue;
        }
        const float px = float(p.position.x()), py = float(p.position.y());
        float vx = float(p.vector.x()), vy = float(p.vector.y());
        vy -= _gravity;
        // The pull has the same strength at any distance, and is positive when the particle is
        // level with its origin.
        vx += _attraction * (float(p.origin.x()) >= px ? 1.0f : -1.0f);
        vy += _attraction * (float(p.origin.y()) >= py ? 1.0f : -1.0f);
        p.vector = QPointF(vx, vy);
        const float nx = px + vx * dt, ny = py + vy * dt;
        // At -0.02 a particle fades out in about 50 ticks, but it stays in the list, holding back
        // the next burst, until it ages out, shrinks away or leaves.
        p.opacity = std::max(0.0f, p.opacity + _opacityDelta);
        if (p.spin != 0)
            p.angle += p.spin;
        // The delta counts for both sides: -1 takes an edge of 50 to 48.
        const float size = p.size + 2 * _sizeDelta;
        // Tests the centre only, so a square may hang over the edge.
        const bool inside = nx >= 0 && ny >= 0 && nx < w && ny < h;
        if (size <= 0 || !inside) {
            _particles.erase(_particles.begin() + std::ptrdiff_t(i));
            continue;
        }
        p.size = size;
        p.position = QPointF(nx, ny);
    }
}

void DWParticleLayer::doBurstBirthMode()
{
    for (int i = 0; i < _particleCount; ++i)
        birthNewParticle();
}

void DWParticleLayer::birthNewParticle()
{
    // The place is drawn first, then both velocities, size and spin; reordering these changes what
    // a fixed random source produces.
    const QPointF at = seedLocation();
    const float vx = randomValueBetweenLimits(_xMinVelocity, _xMaxVelocity, _nextRandom());
    const float vy = randomValueBetweenLimits(_yMinVelocity, _yMaxVelocity, _nextRandom());
    const float size = randomValueBetweenLimits(_minSize, _maxSize, _nextRandom());
    const float spin = randomValueBetweenLimits(_minSpin, _maxSpin, _nextRandom());
    DWParticle particle(_lifeSpan);
    particle.vector = QPointF(vx, vy);
    particle.size = size;
    particle.position = particle.origin = at;
    particle.spin = spin;
    particle.angle = 0;
    particle.opacity = 1;
    _particles.push_back(particle);
}

QPointF DWParticleLayer::seedLocation()
{
    const double w = _bounds.width(), h = _bounds.height();
    const QPointF centre(w / 2, h / 2);
    if (w == 0 || h == 0)
        return centre;
    // Clamped because a default QSizeF is -1 × -1, which passes the zero test above. A result of 0
    // must not reach the remainders below.
    const auto floorW = std::uint32_t(std::max(0.0, std::floor(w)));
    const auto floorH = std::uint32_t(std::max(0.0, std::floor(h)));
    switch (_sourceType) {
    case Anywhere: {
        if (floorW == 0 || floorH == 0)
            return centre;
        const std::uint32_t first = _nextRandom() >> 4;
        const std::uint32_t second = _nextRandom() >> 4;
        // The first number drawn gives y, the second x.
        return QPointF(second % floorW, first % floorH);
    }
    case AtPoint: {
        // In bounds of 200 × 100, locations 0 and 0 give (20, 90): left and, with y growing
        // upwards, near the top.
        const double x = _sourceXLocation == 0 ? 0.1 * w : _sourceXLocation == 1 ? centre.x()
                                                       : _sourceXLocation == 2 ? 0.9 * w : 0.0;
        const double y = _sourceYLocation == 0 ? 0.9 * h : _sourceYLocation == 1 ? centre.y()
                                                       : _sourceYLocation == 2 ? 0.1 * h : 0.0;
        return QPointF(x, y);
    }
    case AlongLine: {
        if (floorW == 0)
            return centre;
        const double y = _sourceYLocation == 0 ? std::floor(0.9 * h) : _sourceYLocation == 1 ? std::floor(centre.y())
                                                                     : _sourceYLocation == 2 ? std::floor(0.1 * h)
                                                                                             : centre.y();
        return QPointF((_nextRandom() >> 4) % floorW, y);
    }
    default:
        return centre;
    }
}

void DWParticleLayer::paint(QPainter& painter) const
{
    if (_image.isNull())
        return;  // particles without a picture show nothing
    const qreal h = _bounds.height();
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QTransform base = painter.transform();
    for (const DWParticle& p : _particles) {
        if (p.opacity <= 0)
            continue;
        // From the emitter's y-up space to the painter's y-down one.
        const QTransform upright = p.transform();
        // Mirroring y before and after the transform negates just the two off-diagonal terms.
        const QTransform flipped(upright.m11(), -upright.m12(), -upright.m21(), upright.m22(), 0, 0);
        // Applied from left to right: turn about the particle's own centre, move into place, then
        // the caller's transform, which setTransform() would otherwise discard. With h 100, a y of
        // 90 lands 10 below the top.
        painter.setTransform(flipped * QTransform::fromTranslate(p.position.x(), h - p.position.y()) * base);
        painter.setOpacity(p.opacity);
        const qreal s = p.size;
        painter.drawImage(QRectF(-s / 2, -s / 2, s, s), _image);
    }
    painter.restore();
}
