// The application's feedback sounds: short named sounds ("save", "delete", the class name of
// an element added, ...) that play, loop and resume only while the user has switched sounds
// on (the user default "playSounds", read on every request; nothing registers it, so sounds are
// off until the user turns them on). Main thread only.
#pragma once

#include <QString>

#include <functional>
#include <memory>

extern const QString PlaySoundsPreference;  // "playSounds"

// What makes the noise: Qt's sound effect for the bundled WAV files, or a stand-in in tests.
class DWSoundPlayer
{
public:
    virtual ~DWSoundPlayer() = default;
    // Starts from the beginning; false when nothing can play (no audio device, broken file).
    virtual bool play() = 0;
    // Pausing and resuming answer false when the sound is not playing or not paused.
    virtual bool pause() = 0;
    virtual bool resume() = 0;
    virtual bool stop() = 0;
    virtual bool isPlaying() const = 0;

    // Told when playing ends: finishedPlaying is true when the sound ran to its end, false when
    // it was stopped.
    std::function<void(bool finishedPlaying)> didFinishPlaying;
};

class DWSound
{
public:
    // The bundled sound "sounds/<name>.wav", one shared instance per name; nothing when the
    // application has no such sound.
    static std::shared_ptr<DWSound> soundNamed(const QString& name);

    explicit DWSound(std::unique_ptr<DWSoundPlayer> player, const QString& name = QString());
    ~DWSound();
    DWSound(const DWSound&) = delete;
    DWSound& operator=(const DWSound&) = delete;

    QString name() const { return _name; }

    // Plays when "playSounds" is on and answers whether it plays; otherwise plays nothing and
    // answers false.
    bool play();
    // When "playSounds" is on: plays over and over (each time it finishes it plays again, so
    // looping ends by itself once sounds are switched off) and answers true; otherwise false.
    bool loop();
    // Ends the looping, then stops.
    bool stop();
    // Pauses playing whatever the preference.
    bool pause();
    // When "playSounds" is on, resumes a paused sound and answers whether it did; else false.
    bool resume();
    bool looping() const { return _loop; }
    bool isPlaying() const;

    // The player's notice that playing ended: a looping sound that ran to its end plays again.
    void soundDidFinishPlaying(bool finishedPlaying);

private:
    static bool _soundsEnabled();
    void _setOwnDelegate(bool on);

    std::unique_ptr<DWSoundPlayer> _player;
    QString _name;
    bool _loop = false;
    // The sound listens to its player's end only while it loops.
    bool _isOwnDelegate = false;
};
