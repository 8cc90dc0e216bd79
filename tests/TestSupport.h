// Helpers shared by the test executables.
#pragma once

#include <QString>

inline QString fixturePath(const QString& name)
{
    return QStringLiteral(FRAMBLY_FIXTURES_DIR "/") + name;
}

inline QString resourcesPath()
{
    return QStringLiteral(FRAMBLY_RESOURCES_DIR);
}
