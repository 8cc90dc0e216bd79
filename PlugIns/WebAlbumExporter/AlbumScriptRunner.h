// Where the web-album plug-in sends its script: the application that takes the album. The
// application the script addresses does not exist on this system, so the runner here only logs
// and answers that it is not available.
#pragma once

#include <QString>

class AlbumScriptRunner
{
public:
    virtual ~AlbumScriptRunner() = default;
    // Whether the application that runs the script is on this machine.
    virtual bool available() = 0;
    // Compiles and runs the script once; its result is not looked at.
    virtual void runScript(const QString& script) = 0;
};

class LoggingAlbumScriptRunner : public AlbumScriptRunner
{
public:
    bool available() override { return false; }
    void runScript(const QString& script) override;
};
