#include "Platform/Runtime/NotificationCenter.h"

#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {
const QString kChanged = QStringLiteral("FYStyleValueChangedNotification");
const QString kWillChange = QStringLiteral("FYStyleValueWillChangeNotification");
}

TEST(NotificationCenter, DeliversByNameAndSenderWithUserInfo)
{
    NotificationCenter center;
    QObject styleA, styleB;
    int observer = 0;
    QStringList heard;
    center.addObserver(&observer, kChanged, &styleA, [&](const Notification& n) {
        heard << QStringLiteral("A:") + n.userInfo.value(QStringLiteral("keyPath")).toString();
        EXPECT_EQ(n.object, &styleA);
    });
    center.addObserver(&observer, kChanged, nullptr,
                       [&](const Notification& n) { heard << QStringLiteral("any:") + n.name; });
    center.addObserver(&observer, QString(), &styleB,
                       [&](const Notification& n) { heard << QStringLiteral("allB:") + n.name; });

    center.postNotification(kChanged, &styleA, {{QStringLiteral("keyPath"), QStringLiteral("fill_color")}});
    center.postNotification(kChanged, &styleB);
    center.postNotification(kWillChange, &styleB);
    center.postNotification(kWillChange, &styleA);
    EXPECT_EQ(heard, QStringList({QStringLiteral("A:fill_color"), QStringLiteral("any:") + kChanged,
                                  QStringLiteral("any:") + kChanged,
                                  QStringLiteral("allB:") + kChanged,
                                  QStringLiteral("allB:") + kWillChange}));
}

TEST(NotificationCenter, RemovalByObserverNameAndSender)
{
    NotificationCenter center;
    QObject oldStyle, newStyle;
    int comic = 0, other = 0;
    int comicCalls = 0, otherCalls = 0;
    center.addObserver(&comic, kChanged, &oldStyle, [&](const Notification&) { ++comicCalls; });
    center.addObserver(&comic, kWillChange, &oldStyle, [&](const Notification&) { ++comicCalls; });
    center.addObserver(&comic, kChanged, &newStyle, [&](const Notification&) { ++comicCalls; });
    center.addObserver(&other, kChanged, &oldStyle, [&](const Notification&) { ++otherCalls; });

    // Everything the comic hears from the old style goes; the rest stays.
    center.removeObserver(&comic, QString(), &oldStyle);
    center.postNotification(kChanged, &oldStyle);
    center.postNotification(kWillChange, &oldStyle);
    EXPECT_EQ(comicCalls, 0);
    EXPECT_EQ(otherCalls, 1);
    center.postNotification(kChanged, &newStyle);
    EXPECT_EQ(comicCalls, 1);

    center.removeObserver(&comic);
    center.postNotification(kChanged, &newStyle);
    EXPECT_EQ(comicCalls, 1);
    EXPECT_EQ(center.observerCount(), 1u);

    // Removing what was never added is harmless.
    int stranger = 0;
    center.removeObserver(&stranger);
    center.removeObserver(nullptr);
    center.removeObserver(NotificationCenter::Token(0));
    EXPECT_EQ(center.observerCount(), 1u);
}

TEST(NotificationCenter, TokenRemovesOnlyItsRegistration)
{
    NotificationCenter center;
    int calls = 0;
    const auto first = center.addObserver(nullptr, kChanged, nullptr, [&](const Notification&) { calls += 1; });
    center.addObserver(nullptr, kChanged, nullptr, [&](const Notification&) { calls += 10; });
    center.removeObserver(first);
    center.postNotification(kChanged);
    EXPECT_EQ(calls, 10);
}

// Observers that remove themselves or others while a notification is being delivered.
TEST(NotificationCenter, RemovalDuringDelivery)
{
    NotificationCenter center;
    int a = 0, b = 0, c = 0;
    QStringList order;
    center.addObserver(&a, kChanged, nullptr, [&](const Notification&) {
        order << QStringLiteral("a");
        center.removeObserver(&a);   // itself: the next observers must still be called
    });
    center.addObserver(&b, kChanged, nullptr, [&](const Notification&) {
        order << QStringLiteral("b");
        center.removeObserver(&c);   // a later one: it must not be called any more
    });
    center.addObserver(&c, kChanged, nullptr, [&](const Notification&) { order << QStringLiteral("c"); });
    center.postNotification(kChanged);
    EXPECT_EQ(order, QStringList({QStringLiteral("a"), QStringLiteral("b")}));

    order.clear();
    center.postNotification(kChanged);
    EXPECT_EQ(order, QStringList({QStringLiteral("b")}));
}

TEST(NotificationCenter, ObserverAddedDuringDeliveryHearsTheNextPost)
{
    NotificationCenter center;
    int outer = 0, inner = 0;
    int innerCalls = 0;
    center.addObserver(&outer, kChanged, nullptr, [&](const Notification&) {
        if (center.observerCount() == 1)
            center.addObserver(&inner, kChanged, nullptr, [&](const Notification&) { ++innerCalls; });
    });
    center.postNotification(kChanged);
    EXPECT_EQ(innerCalls, 0);
    center.postNotification(kChanged);
    EXPECT_EQ(innerCalls, 1);
}

TEST(NotificationCenter, DeliveredOnThePostingThread)
{
    NotificationCenter center;
    std::atomic<QThread*> deliveredOn = nullptr;
    center.addObserver(nullptr, kChanged, nullptr,
                       [&](const Notification&) { deliveredOn = QThread::currentThread(); });
    QThread* poster = nullptr;
    std::thread worker([&] {
        poster = QThread::currentThread();
        center.postNotification(kChanged);
    });
    worker.join();
    EXPECT_EQ(deliveredOn.load(), poster);
    EXPECT_NE(deliveredOn.load(), QThread::currentThread());
}

TEST(NotificationCenter, ConcurrentRegistrationAndPosting)
{
    NotificationCenter center;
    std::atomic<int> delivered = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 500; ++i) {
                const auto token = center.addObserver(&center, kChanged, nullptr,
                                                      [&](const Notification&) { ++delivered; });
                center.postNotification(kChanged);
                if ((i + t) % 2)
                    center.removeObserver(token);
            }
        });
    }
    for (auto& t : threads)
        t.join();
    EXPECT_GT(delivered.load(), 0);
    EXPECT_EQ(center.observerCount(), 1000u);
    center.removeObserver(&center);
    EXPECT_EQ(center.observerCount(), 0u);
}

TEST(NotificationCenter, DefaultCenterIsOneInstance)
{
    EXPECT_EQ(&NotificationCenter::defaultCenter(), &NotificationCenter::defaultCenter());
}
