// Helpers of the Exporter library's tests: a comic of Letter pages on a real canvas (the first
// page with a red block in its upper left quarter), a manager that records what a plug-in
// reports, pictures decoded from data, and the temporary folder pointed elsewhere.
#pragma once

#include "Canvas/CanvasTestSupport.h"
#include "Exporter/Exporter.h"

#include <QBuffer>
#include <QImageReader>

#include <functional>

using namespace Qt::StringLiterals;

inline const QColor kRed(220, 30, 30);

struct PageFixture
{
    explicit PageFixture(int pages = 1)
    {
        for (int n = 0; n < pages; ++n) {
            auto sheet = f.document.addSheet(Size(612, 792));
            const Point origin = sheet->frame().origin;
            if (n == 0)
                f.document.addElement(sheet.get(), Rect(origin.x, origin.y, 306, 396), kRed);
        }
        f.view.adjustBoundsIfNeeded();
        exporter.setView(view());
        exporter.setComic(&f.document.comic);
    }
    ExporterSDK::ExportPage* page(int number = 1) const
    {
        return f.document.comic.pages()[size_t(number - 1)].get();
    }
    // The canvas as a plug-in gets it (not owned).
    std::shared_ptr<ExporterSDK::ExportView> view()
    {
        return std::shared_ptr<ExporterSDK::ExportView>(&f.view, [](ExporterSDK::ExportView*) {});
    }
    ExporterSDK::ExportComic* comic() { return &f.document.comic; }

    CanvasFixture f{QSize(300, 300)};
    Exporter exporter;
};

inline QImage decode(const QByteArray& data, QByteArray* format = nullptr)
{
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    if (format)
        *format = reader.format();
    return reader.read();
}

// The temporary folder points at path while it lives.
class TemporaryFolderOverride
{
public:
    explicit TemporaryFolderOverride(const QString& path) : _old(qgetenv("TMPDIR"))
    {
        qputenv("TMPDIR", path.toLocal8Bit());
    }
    ~TemporaryFolderOverride()
    {
        if (_old.isEmpty())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", _old);
    }

private:
    QByteArray _old;
};

class FakeManager : public ExporterSDK::ExportManager
{
public:
    void beginProgress() override { calls << u"beginProgress"_s; }
    void showProgressForPageNumber(int page) override
    {
        calls << u"page %1"_s.arg(page);
        if (onPage)
            onPage(page);
    }
    void endProgress() override { calls << u"endProgress"_s; }
    void endExport() override { calls << u"endExport"_s; }
    Rect printBounds() const override { return ZeroRect; }
    Rect printFrame() const override { return ZeroRect; }
    QPageLayout printInfo() const override { return QPageLayout(); }
    QStringList calls;
    std::function<void(int)> onPage;
};

// Answers the plug-ins' alerts with the given button while it lives, recording them.
class AnsweredAlerts
{
public:
    explicit AnsweredAlerts(int answer = 0)
    {
        Exporter::setAlertHandler([this, answer](const ExporterAlert& alert) {
            alerts.append(alert);
            return answer;
        });
    }
    ~AnsweredAlerts() { Exporter::setAlertHandler({}); }
    QList<ExporterAlert> alerts;
};
