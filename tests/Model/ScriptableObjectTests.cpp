/*
 * Gives one object a container and a key, then checks that observers hear of both and that a copy
 * made by archiving has neither.
 */
#include "Model/ScriptableObject.h"

#include "ModelTestSupport.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

// The scripting place is set key first, then container, and is never written.
TEST(ScriptableObject, PlaceIsObservableAndNeverWritten)
{
    ScriptableObject container;
    ScriptableObject object;
    ChangeRecorder recorder;
    object.addObserver(&recorder, u"scriptingKey"_s);
    object.addObserver(&recorder, u"scriptingContainer"_s);
    object.setupForScriptingWithContainer(&container, u"elements"_s);
    // Comparing whole lists also catches a swapped order or a repeated notice.
    EXPECT_EQ(recorder.keyPaths(), (QStringList{u"scriptingKey"_s, u"scriptingContainer"_s}));
    EXPECT_EQ(object.scriptingContainer(), &container);
    EXPECT_EQ(object.scriptingKey(), u"elements"_s);
    // Declared after the object, the recorder is destroyed before it, so it is unregistered while
    // both exist.
    object.removeObserver(&recorder, u"scriptingKey"_s);
    object.removeObserver(&recorder, u"scriptingContainer"_s);

    KeyListingCoder listing;
    object.encodeWithCoder(listing);
    EXPECT_TRUE(listing.keys.isEmpty());
    const auto copy = copyObjectByArchiving(object);
    // A null copy ends the test here, before it is dereferenced.
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->scriptingContainer(), nullptr);
    EXPECT_TRUE(copy->scriptingKey().isEmpty());
}
