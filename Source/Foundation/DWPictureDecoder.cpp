#include "Foundation/DWPictureDecoder.h"

#include "Foundation/OperationQueue+DWAdditions.h"

#include "Platform/Drawing/ImageSource.h"
#include "Platform/Threads/MainThread.h"

#include <QCoreApplication>
#include <QImage>

namespace {

// The innermost paint of this thread whose pictures may be drawn later.
thread_local DWPictureDecoder::DeferringScope* currentScope = nullptr;

// A few photos decode at once; more would only take cores from the sheets' renders.
constexpr int kConcurrentDecodes = 4;

}  // namespace

DWPictureDecoder& DWPictureDecoder::shared()
{
    // Kept for the life of the process, like the tables it fills: a decode still running at exit
    // must find it.
    static DWPictureDecoder* decoder = new DWPictureDecoder;
    return *decoder;
}

DWPictureDecoder::DWPictureDecoder()
    : _queue(kConcurrentDecodes)
{
    // Announced on the main thread, whichever thread first asked for the decoder.
    if (QCoreApplication* app = QCoreApplication::instance())
        moveToThread(app->thread());
    stopQueueWithApplication(_queue);
}

DWPictureDecoder::DeferringScope::DeferringScope(const QPainter& painter)
    : _painter(painter)
    , _outer(currentScope)
{
    currentScope = this;
}

DWPictureDecoder::DeferringScope::~DeferringScope()
{
    currentScope = _outer;
    if (_outer)
        _outer->_standIns += _standIns;
}

DWPictureDecoder::DeferringScope* DWPictureDecoder::DeferringScope::current(const QPainter& painter)
{
    return currentScope && &currentScope->_painter == &painter ? currentScope : nullptr;
}

void DWPictureDecoder::decode(const std::shared_ptr<ImageSource>& source, const QString& urlKey, const QString& key,
                              QSize scaledSize, DWImageCache& table)
{
    if (!source)
        return;
    quint64 ticket = 0;
    {
        std::lock_guard<std::mutex> guard(_lock);
        if (_pending.contains(key))
            return;
        ticket = _nextTicket++;
        _pending.insert(key, Pending{urlKey, ticket});
    }
    _queue.addOperationWithBlock([this, source, key, scaledSize, ticket, &table] {
        // The reader opens the file itself: no lock of the source is needed, and a paint
        // measuring the picture meanwhile is not held up.
        const QImage image = source->createImage(scaledSize);
        bool stored = false;
        {
            std::lock_guard<std::mutex> guard(_lock);
            const auto pending = _pending.constFind(key);
            if (pending != _pending.cend() && pending->ticket == ticket) {
                _pending.erase(pending);
                if (image.isNull()) {
                    _failed.insert(key);
                } else {
                    table.setObject(image, key);
                    stored = true;
                }
            }
        }
        // Nobody is left to paint once the application has gone.
        if (stored && QCoreApplication::instance())
            MainThread::performAsync([this, key] { emit pictureDecoded(key); });
    });
}

void DWPictureDecoder::forgetURL(const QString& urlKey)
{
    std::lock_guard<std::mutex> guard(_lock);
    _pending.removeIf([&](const QHash<QString, Pending>::iterator& entry) { return entry->urlKey == urlKey; });
    _failed.removeIf([&](const QString& key) { return key == urlKey || key.startsWith(urlKey + u'#'); });
}

bool DWPictureDecoder::hasFailed(const QString& key) const
{
    std::lock_guard<std::mutex> guard(_lock);
    return _failed.contains(key);
}

bool DWPictureDecoder::isDecoding(const QString& key) const
{
    std::lock_guard<std::mutex> guard(_lock);
    return _pending.contains(key);
}

void DWPictureDecoder::waitUntilIdle()
{
    _queue.waitUntilAllOperationsAreFinished();
}
