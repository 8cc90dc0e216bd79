// A small particle system: an emitter ages, moves, fades, spins and resizes its particles on a
// repeating timer and gives birth to new ones, continuously or in bursts. It is pure state: the
// random generator and the clock are injected (tests tick it by hand with both fixed), and it is
// drawn into a QPainter by whatever shows it (DWParticleView).
//
// The emitter computes with y growing upwards from the bottom of its bounds, as the effect's
// numbers are given (gravity pulls y down); paint() turns that into the painter's y-down space.
// Gravity, attraction, opacity, spin and size change once per tick; only the movement scales
// with the time since the last tick. Main thread only.
#pragma once

#include <QImage>
#include <QObject>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <QTimer>
#include <QTransform>

#include <cstdint>
#include <functional>
#include <vector>

class QPainter;

// lo plus one of 100 evenly spaced steps towards hi, from the generator's value shifted right by
// 4 bits: lo, lo + 0.01 (hi − lo), …, lo + 0.99 (hi − lo). hi itself is never reached.
float randomValueBetweenLimits(float lo, float hi, std::uint32_t generatorValue);

class DWParticle
{
public:
    explicit DWParticle(float lifeSpan = 0.0f) : lifeSpan(lifeSpan) {}
    // A particle with the other's position, vector, life span, age and spin.
    static DWParticle initWithParticle(const DWParticle& other);

    float percentLifeRemaining() const { return lifeSpan != 0 ? (lifeSpan - age) / lifeSpan : 0.0f; }
    // The rotation about the axis (1, 1, 0) by the angle, seen straight on: a flip across the
    // diagonal, in the emitter's y-up space.
    QTransform transform() const;

    QPointF origin;     // where it was born; the attraction pulls towards it
    QPointF vector;     // points per second
    float age = 0.0f;
    float lifeSpan = 0.0f;
    float spin = 0.0f;  // radians added per tick
    float angle = 0.0f;
    QPointF position;   // its centre
    float size = 0.0f;  // edge length: particles are square
    float opacity = 1.0f;
};

class DWParticleLayer : public QObject
{
    Q_OBJECT

public:
    enum SourceType { Anywhere = 0, AtPoint = 1, AlongLine = 2 };
    enum BirthMode { Continuous = 0, Burst = 1 };
    using RandomSource = std::function<std::uint32_t()>;
    using Clock = std::function<double()>;  // seconds

    // The defaults of the sparkle burst; the particle picture is the bundle picture "sparkle".
    explicit DWParticleLayer(QObject* parent = nullptr);
    ~DWParticleLayer() override;

    void setRandomSource(RandomSource random) { _random = std::move(random); }
    void setClock(Clock clock) { _clock = std::move(clock); }

    // Where particles live (width × height); a particle that leaves them goes.
    QSizeF bounds() const { return _bounds; }
    void setBounds(QSizeF bounds) { _bounds = bounds; }
    const std::vector<DWParticle>& particles() const { return _particles; }
    const QImage& image() const { return _image; }

    // ---- Running ----
    // Resumes the timer; the run's clock starts now.
    void start();
    // A run that ends at the first tick after `seconds`.
    void runForInterval(double seconds);
    // Pauses the timer and removes every particle.
    void reset();
    bool isRunning() const { return _timer.isActive(); }
    const QTimer& timer() const { return _timer; }
    // One tick of the timer (switching the tick rate first when tweening changed).
    void timerFired();
    void runParticleSystem();
    void animateParticles(double now);
    void doBurstBirthMode();
    void birthNewParticle();
    QPointF seedLocation();

    // Draws the particles into the painter, the bounds' top-left corner at (0, 0).
    void paint(QPainter& painter) const;

    // ---- Properties ----
    int fps() const { return _fps; }
    int particleCount() const { return _particleCount; }
    void setParticleCount(int count) { _particleCount = count; }
    float xMinVelocity() const { return _xMinVelocity; }
    void setXMinVelocity(float v) { _xMinVelocity = v; }
    float xMaxVelocity() const { return _xMaxVelocity; }
    void setXMaxVelocity(float v) { _xMaxVelocity = v; }
    float yMinVelocity() const { return _yMinVelocity; }
    void setYMinVelocity(float v) { _yMinVelocity = v; }
    float yMaxVelocity() const { return _yMaxVelocity; }
    void setYMaxVelocity(float v) { _yMaxVelocity = v; }
    float minSize() const { return _minSize; }
    void setMinSize(float v) { _minSize = v; }
    float maxSize() const { return _maxSize; }
    void setMaxSize(float v) { _maxSize = v; }
    float sizeDelta() const { return _sizeDelta; }
    void setSizeDelta(float v) { _sizeDelta = v; }
    float minSpin() const { return _minSpin; }
    void setMinSpin(float v) { _minSpin = v; }
    float maxSpin() const { return _maxSpin; }
    void setMaxSpin(float v) { _maxSpin = v; }
    float lifeSpan() const { return _lifeSpan; }
    void setLifeSpan(float v) { _lifeSpan = v; }
    float attraction() const { return _attraction; }
    void setAttraction(float v) { _attraction = v; }
    float gravity() const { return _gravity; }
    void setGravity(float v) { _gravity = v; }
    float opacityDelta() const { return _opacityDelta; }
    void setOpacityDelta(float v) { _opacityDelta = v; }
    bool tweening() const { return _tweening; }
    void setTweening(bool tweening) { _tweening = tweening; }
    int sourceType() const { return _sourceType; }
    void setSourceType(int type) { _sourceType = type; }
    int sourceXLocation() const { return _sourceXLocation; }
    void setSourceXLocation(int location) { _sourceXLocation = location; }
    int sourceYLocation() const { return _sourceYLocation; }
    void setSourceYLocation(int location) { _sourceYLocation = location; }
    int birthMode() const { return _birthMode; }
    void setBirthMode(int mode) { _birthMode = mode; }
    double duration() const { return _duration; }
    void setDuration(double seconds) { _duration = seconds; }
    const QString& particleName() const { return _particleName; }
    void setParticleName(const QString& name) { _particleName = name; }
    // The picture becomes the first image of the file, or none when it cannot be read; the
    // name becomes the file's name. The path itself is not kept.
    void setParticlePath(const QString& path);

signals:
    // A timed run has ended (the particles are gone and the timer paused).
    void particleAnimationDidEnd(DWParticleLayer* layer);
    // The particles moved: whoever shows them draws again.
    void particlesChanged();

private:
    void createTimer();
    void removeTimer();
    std::uint32_t _nextRandom();
    double _now() const;

    int _fps = 1;
    QTimer _timer;
    double _startTime = 0, _elapsedTime = 0, _lastTime = 0;
    QImage _image;
    int _particleCount = 64;
    float _xMinVelocity = -100.0f, _xMaxVelocity = 100.0f;
    float _yMinVelocity = -100.0f, _yMaxVelocity = 100.0f;
    float _minSize = 50.0f, _maxSize = 100.0f;
    float _sizeDelta = 0.0f;
    float _minSpin = -0.5f, _maxSpin = 0.5f;
    float _lifeSpan = 25.0f;
    float _attraction = 0.0f;
    float _gravity = 5.0f;
    float _opacityDelta = -0.02f;
    bool _tweening = false;
    int _sourceType = AlongLine;
    int _sourceXLocation = 1, _sourceYLocation = 0;
    int _birthMode = Burst;
    QString _particleName;
    double _duration = 0;

    QSizeF _bounds;
    std::vector<DWParticle> _particles;
    RandomSource _random;
    Clock _clock;
};
