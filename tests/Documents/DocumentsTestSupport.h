// Helpers of the document tests: alerts answered by the test.
#pragma once

#include "Documents/Alerts.h"

#include <QList>

// Records every alert and answers each with the given button; installed while it lives.
class RecordingAlerts : public Alerts
{
public:
    explicit RecordingAlerts(int answer = 0) : answer(answer) { Alerts::setShared(this); }
    ~RecordingAlerts() override { Alerts::setShared(nullptr); }

    int runAlert(const AlertRequest& request) override
    {
        requests.append(request);
        return answer;
    }

    QStringList identifiers() const
    {
        QStringList ids;
        for (const AlertRequest& request : requests)
            ids.append(request.identifier);
        return ids;
    }

    int answer = 0;
    QList<AlertRequest> requests;
};
