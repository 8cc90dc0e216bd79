/*
 * Checks when a sound plays, loops, pauses and stops, first against a scripted player and then
 * with the .wav files in the application's resources. The fixture gives each sound a player that
 * appends every request to one list, and keeps a raw pointer to that player so that a test can end
 * the playing itself. The end of a sound travels back through didFinishPlaying, which is where
 * looping starts the next round. The preference lives in the shared user defaults, so it is
 * cleared around each test, and a test that wants sound switches it on first.
 */
#include "Foundation/DWSound.h"
#include "Platform/Core/Bundle.h"
#include "Platform/Runtime/UserDefaults.h"

#include <QFileInfo>
#include <QStringList>
#include <gtest/gtest.h>

namespace {

// Records what the sound asks of it and ends playing when the test says so.
class FakePlayer : public DWSoundPlayer
{
public:
    // The list is borrowed, so it must outlive the player; the fixture owns it.
    explicit FakePlayer(QStringList* calls) : _calls(calls) {}
    bool play() override
    {
        *_calls << "play";
        _playing = true;
        _paused = false;
        return true;
    }
    bool pause() override
    {
        *_calls << "pause";
        // The request is recorded before this check, so a refused pause still shows in the list.
        if (!_playing)
            return false;
        _playing = false;
        _paused = true;
        return true;
    }
    bool resume() override
    {
        *_calls << "resume";
        if (!_paused)
            return false;
        _paused = false;
        _playing = true;
        return true;
    }
    bool stop() override
    {
        *_calls << "stop";
        // The state is read and cleared before the callback runs, so a callback that calls play()
        // again does not have its _playing overwritten afterwards.
        const bool was = _playing;
        _playing = false;
        _paused = false;
        if (was && didFinishPlaying)
            didFinishPlaying(false);
        return true;
    }
    bool isPlaying() const override { return _playing; }

    // The sound ran to its end.
    void finish()
    {
        // Cleared first for the same reason as in stop(). There is no check that the sound was
        // playing, so tests can report an end after a stop.
        _playing = false;
        if (didFinishPlaying)
            didFinishPlaying(true);
    }

private:
    QStringList* _calls;
    bool _playing = false;
    bool _paused = false;
};

class DWSoundTest : public testing::Test
{
protected:
    void SetUp() override { UserDefaults::standardUserDefaults().removeObjectForKey(PlaySoundsPreference); }
    void TearDown() override { SetUp(); }

    std::unique_ptr<DWSound> makeSound()
    {
        auto player = std::make_unique<FakePlayer>(&calls);
        // Taken before the move. It points to the newest player and is valid as long as the sound
        // that owns it.
        fake = player.get();
        return std::make_unique<DWSound>(std::move(player), "test");
    }

    QStringList calls;
    FakePlayer* fake = nullptr;
};

struct GateCase
{
    const char* name;
    QVariant preference;  // invalid: not set
    bool enabled;
};

const GateCase kGates[] = {
    {"absent", QVariant(), false},
    {"off", QVariant(false), false},
    {"on", QVariant(true), true},
    {"stored as text YES", QVariant(QStringLiteral("YES")), true},
    {"stored as text 0", QVariant(QStringLiteral("0")), false},
};

TEST_F(DWSoundTest, PlayLoopAndResumeAreGatedByThePreference)
{
    for (const GateCase& gate : kGates) {
        SCOPED_TRACE(gate.name);
        UserDefaults::standardUserDefaults().setObject(gate.preference, PlaySoundsPreference);

        calls.clear();
        auto sound = makeSound();
        EXPECT_EQ(sound->play(), gate.enabled);
        EXPECT_EQ(calls, gate.enabled ? QStringList{"play"} : QStringList{});

        calls.clear();
        // The earlier sound is destroyed here, after the list was cleared, so the exact lists
        // below also require that destroying a sound asks nothing of its player.
        sound = makeSound();
        EXPECT_EQ(sound->loop(), gate.enabled);
        EXPECT_EQ(sound->looping(), gate.enabled);
        EXPECT_EQ(calls, gate.enabled ? QStringList{"play"} : QStringList{});

        // Pausing is never gated; resuming is.
        calls.clear();
        sound = makeSound();
        // Goes straight to the player, past the preference, so that there is something to pause in
        // the switched-off cases too.
        fake->play();
        calls.clear();
        EXPECT_TRUE(sound->pause());
        EXPECT_EQ(sound->resume(), gate.enabled);
        EXPECT_EQ(calls, gate.enabled ? QStringList({"pause", "resume"}) : QStringList{"pause"});
    }
}

TEST_F(DWSoundTest, LoopPlaysAgainUntilStoppedOrSwitchedOff)
{
    UserDefaults::standardUserDefaults().setBool(true, PlaySoundsPreference);
    auto sound = makeSound();
    ASSERT_TRUE(sound->loop());
    fake->finish();
    fake->finish();
    EXPECT_EQ(calls, QStringList({"play", "play", "play"}));

    // Switching sounds off ends the looping at the next end of the sound.
    UserDefaults::standardUserDefaults().setBool(false, PlaySoundsPreference);
    fake->finish();
    EXPECT_EQ(calls.size(), 3);

    // Stopping a looping sound ends the looping: a later end plays nothing.
    UserDefaults::standardUserDefaults().setBool(true, PlaySoundsPreference);
    calls.clear();
    sound->loop();
    // stop() itself reports an end, with false, and that must not start another round either.
    EXPECT_TRUE(sound->stop());
    EXPECT_FALSE(sound->looping());
    fake->finish();
    EXPECT_EQ(calls, QStringList({"play", "stop"}));
}

TEST_F(DWSoundTest, PlainPlayDoesNotRepeat)
{
    UserDefaults::standardUserDefaults().setBool(true, PlaySoundsPreference);
    auto sound = makeSound();
    sound->play();
    fake->finish();
    EXPECT_EQ(calls, QStringList{"play"});
    EXPECT_FALSE(sound->looping());
}

TEST_F(DWSoundTest, BundledSoundsByName)
{
    for (const char* name : {"save", "delete", "lock", "unlock", "duplicate", "addpart", "move",
                             "resize", "rotate", "details-open", "details-close", "Sheet", "Image",
                             "Balloon", "Caption", "Panel", "Lettering", "GroupElement",
                             "bilb_open", "bilb_close", "bilb_toolselect"}) {
        EXPECT_TRUE(QFileInfo(applicationResourcesPath() + "/sounds/" + name + ".wav").isFile()) << name;
        const auto sound = DWSound::soundNamed(name);
        // Stops the test here, because the next line dereferences the sound.
        ASSERT_TRUE(sound) << name;
        EXPECT_EQ(sound->name(), name);
        EXPECT_EQ(DWSound::soundNamed(name), sound);  // one instance per name
    }
    EXPECT_FALSE(DWSound::soundNamed("NoSuchSound"));
    EXPECT_FALSE(DWSound::soundNamed("../sounds/save"));

    // Off: nothing plays. On: playing answers whether a device took it; with no audio device
    // (CI) that is a quiet false, never a failure.
    const auto save = DWSound::soundNamed("save");
    EXPECT_FALSE(save->play());
    UserDefaults::standardUserDefaults().setBool(true, PlaySoundsPreference);
    // The answer is not checked, since it depends on the machine's audio device.
    save->play();
    save->stop();
}

} // namespace
