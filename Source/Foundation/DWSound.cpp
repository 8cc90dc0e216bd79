/*
 * Plays named WAV sounds, once or in a loop, when the user's preference allows it. A sound checks
 * the preference and passes the request to its player, which creates the audio effect at the first
 * play. Looping has no support in the player: the sound installs its own finish callback and
 * starts another pass whenever one ends by itself. Stopping therefore drops the loop and the
 * callback before it halts the player.
 */
#include "Foundation/DWSound.h"

#include "Platform/Core/Bundle.h"
#include "Platform/Runtime/UserDefaults.h"

#include <QAudioDevice>
#include <QHash>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QUrl>

const QString PlaySoundsPreference = QStringLiteral("playSounds");

namespace {

// Plays a WAV file through QSoundEffect. Without an audio device (servers, CI) it makes no
// sound effect at all and every request answers false. Short effects have no pause of their
// own: pausing stops the effect and resuming plays it again from the start.
class EffectPlayer : public DWSoundPlayer
{
public:
    explicit EffectPlayer(const QString& path) : _path(path) {}

    bool play() override
    {
        QSoundEffect* effect = _effect();
        if (!effect || effect->status() == QSoundEffect::Error)
            return false;
        _paused = false;
        // Clears what an earlier stop may have left set; otherwise the natural end of this run
        // would pass for a stop and a loop would end.
        _stopping = false;
        effect->play();
        return true;
    }

    bool pause() override
    {
        if (!_sound || !_sound->isPlaying())
            return false;
        _paused = true;
        _stopping = true;  // the stop below is not an end of playing anybody is told about
        _sound->stop();
        return true;
    }

    bool resume() override
    {
        if (!_paused)
            return false;
        return play();
    }

    bool stop() override
    {
        // A stopped sound can't be resumed: resume() answers false until another pause.
        _paused = false;
        if (!_sound)
            return false;
        // Read before the stop, since afterwards the effect no longer plays. The callback then
        // gets one false from here, while the handler in _effect() stays silent because of
        // _stopping.
        const bool wasPlaying = _sound->isPlaying();
        if (wasPlaying)
            _stopping = true;
        _sound->stop();
        if (wasPlaying && didFinishPlaying)
            didFinishPlaying(false);
        return true;
    }

    bool isPlaying() const override { return _sound && _sound->isPlaying(); }

private:
    QSoundEffect* _effect()
    {
        if (_sound)
            return _sound.get();
        if (_unavailable || QMediaDevices::audioOutputs().isEmpty()) {
            // Remembered for good: a device connected later is not noticed by this player.
            _unavailable = true;
            return nullptr;
        }
        _sound = std::make_unique<QSoundEffect>();
        _sound->setSource(QUrl::fromLocalFile(_path));
        QObject::connect(_sound.get(), &QSoundEffect::playingChanged, _sound.get(), [this] {
            if (_sound->isPlaying())
                return;
            const bool stopped = _stopping;
            // Reset before the callback, which may call play() again from inside this handler when
            // looping.
            _stopping = false;
            if (!stopped && didFinishPlaying)
                didFinishPlaying(true);
        });
        return _sound.get();
    }

    QString _path;
    std::unique_ptr<QSoundEffect> _sound;
    bool _unavailable = false;
    bool _paused = false;
    bool _stopping = false;
};

} // namespace

std::shared_ptr<DWSound> DWSound::soundNamed(const QString& name)
{
    // Kept for the life of the process: sound effects must not outlive the application object
    // in a static destructor.
    static auto* const named = new QHash<QString, std::shared_ptr<DWSound>>;
    // Callers asking for the same name share one sound and its loop state. A name without a file
    // is not stored, so it is looked up again next time.
    if (const auto found = named->constFind(name); found != named->constEnd())
        return *found;
    const QString path = pathForResource(name, QStringLiteral("wav"), QStringLiteral("sounds"));
    if (path.isEmpty())
        return nullptr;
    auto sound = std::make_shared<DWSound>(std::make_unique<EffectPlayer>(path), name);
    named->insert(name, sound);
    return sound;
}

DWSound::DWSound(std::unique_ptr<DWSoundPlayer> player, const QString& name)
    : _player(std::move(player)), _name(name)
{
}

DWSound::~DWSound()
{
    // The callback holds a bare pointer to this sound.
    if (_player)
        _player->didFinishPlaying = nullptr;
}

bool DWSound::_soundsEnabled()
{
    return UserDefaults::standardUserDefaults().boolForKey(PlaySoundsPreference);
}

void DWSound::_setOwnDelegate(bool on)
{
    _isOwnDelegate = on;
    if (!_player)
        return;
    if (on)
        _player->didFinishPlaying = [this](bool finishedPlaying) { soundDidFinishPlaying(finishedPlaying); };
    else
        _player->didFinishPlaying = nullptr;
}

bool DWSound::play()
{
    if (!_soundsEnabled() || !_player)
        return false;
    return _player->play();
}

bool DWSound::loop()
{
    if (!_soundsEnabled())
        return false;
    _loop = true;
    _setOwnDelegate(true);
    if (_player)
        _player->play();
    return true;
}

bool DWSound::stop()
{
    if (_loop) {
        _loop = false;
        _setOwnDelegate(false);
    }
    return _player && _player->stop();
}

bool DWSound::pause()
{
    // The loop flag and callback stay, so a resumed loop goes on looping.
    return _player && _player->pause();
}

bool DWSound::resume()
{
    if (!_soundsEnabled() || !_player)
        return false;
    return _player->resume();
}

bool DWSound::isPlaying() const
{
    return _player && _player->isPlaying();
}

void DWSound::soundDidFinishPlaying(bool finishedPlaying)
{
    // play() reads the preference again, so switching sounds off ends a loop after the current
    // pass.
    if (_loop && finishedPlaying)
        play();
}
