// Photos decoded in the background for the canvas. A canvas paint must not wait for a camera's
// JPEG to decode (tens of milliseconds each, six to a sheet): within a DeferringScope the
// pictures its painter draws that are not decoded yet at the size drawn show a stand-in, and
// their decode is queued here. Each decoded picture goes into the shared table it was asked for,
// and pictureDecoded (on the main thread) tells the canvases to paint again.
#pragma once

#include "Foundation/DWImageRep.h"
#include "Platform/Threads/OperationQueue.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QSize>
#include <QString>

#include <memory>
#include <mutex>

class ImageSource;
class QPainter;

class DWPictureDecoder : public QObject
{
    Q_OBJECT

public:
    static DWPictureDecoder& shared();

    // A paint whose pictures may be drawn later: pictures this painter draws on this thread
    // while the scope lasts that are not decoded yet at the size drawn show a stand-in. A layer
    // or an image drawn into on the way has a painter of its own and decodes at once, unless it
    // opens a scope of its own (and then keeps no image that shows stand-ins). Stand-ins drawn
    // in a nested scope count in the enclosing one too.
    class DeferringScope
    {
    public:
        explicit DeferringScope(const QPainter& painter);
        ~DeferringScope();
        DeferringScope(const DeferringScope&) = delete;
        DeferringScope& operator=(const DeferringScope&) = delete;

        // The scope the painter draws in on this thread, or null.
        static DeferringScope* current(const QPainter& painter);
        void noteStandIn() { ++_standIns; }
        // How many pictures were drawn as stand-ins so far, in this scope and those nested in it.
        int standIns() const { return _standIns; }

    private:
        const QPainter& _painter;
        DeferringScope* _outer;
        int _standIns = 0;
    };

    // Queues the decode of the source's picture at scaledSize (invalid: whole) into the table
    // under key, unless it is queued already. urlKey names the file for forgetURL.
    void decode(const std::shared_ptr<ImageSource>& source, const QString& urlKey, const QString& key, QSize scaledSize,
                DWImageCache& table);
    // Whether a decode of key found no picture (it is not asked for again; drawing at once then
    // reports why).
    bool hasFailed(const QString& key) const;
    // Decodes queued or running for the file store nothing (the file changed or went), and
    // its failed decodes may be asked for again.
    void forgetURL(const QString& urlKey);
    // Whether the decode of key is queued or running.
    bool isDecoding(const QString& key) const;
    // Blocks until every queued decode has run (their pictureDecoded signals are still queued).
    void waitUntilIdle();

signals:
    // A picture is in its table under key. Main thread.
    void pictureDecoded(const QString& key);

private:
    DWPictureDecoder();

    struct Pending
    {
        QString urlKey;
        quint64 ticket = 0;
    };

    OperationQueue _queue;
    mutable std::mutex _lock;   // guards the three below
    QHash<QString, Pending> _pending;   // by key
    QSet<QString> _failed;
    quint64 _nextTicket = 1;
};
