#include "Foundation/DWLRUTable.h"
#include "Foundation/DrawingContext.h"

#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace {

using Table = DWLRUTable<QString, std::shared_ptr<QString>>;

// Runs a script of operations ("set a", "get a", "remove a", "clear") on a table; each set
// stores a value naming the key and the step, so replacements can be told apart.
void run(Table& table, const QString& script)
{
    int step = 0;
    for (const QString& op : script.split(',', Qt::SkipEmptyParts)) {
        const QStringList words = op.trimmed().split(' ');
        ++step;
        if (words[0] == "set")
            table.setObject(std::make_shared<QString>(words[1] + QString::number(step)), words[1]);
        else if (words[0] == "get")
            table.objectForKey(words[1]);
        else if (words[0] == "remove")
            table.removeObjectForKey(words[1]);
        else if (words[0] == "clear")
            table.clear();
        else
            ADD_FAILURE() << "bad op " << op.toStdString();
    }
}

QString contents(Table& table)
{
    QStringList present;
    for (const char* key : {"a", "b", "c", "d", "e"}) {
        if (table.containsKey(key))
            present << key;
    }
    return present.join(' ');
}

QString orderText(const Table& table)
{
    QStringList out;
    for (const auto& slot : table.orderSlots())
        out << (slot ? *slot : QStringLiteral("_"));
    return out.join(' ');
}

struct LRUCase
{
    const char* name;
    int capacity;
    const char* script;
    const char* present;  // keys left in the table
    const char* order;    // the order list, least recent first, "_" for an empty slot
};

const LRUCase kCases[] = {
    {"get refreshes, oldest goes", 2, "set a, set b, get a, set c", "a c", "_ a c"},
    {"no get: insertion order", 2, "set a, set b, set c", "b c", "_ b c"},
    {"replace evicts nothing", 2, "set a, set b, set a", "a b", "_ b a"},
    {"replace makes most recent", 2, "set a, set b, set a, set c", "a c", "_ a c"},
    // b is removed while it is the most recent: it stays in the list as an orphan, so the
    // capacity test counts it and a, not the orphan, is the oldest.
    {"orphan of most recent", 2, "set a, set b, remove b, set c", "c", "_ b c"},
    // a removed while not the most recent leaves an empty slot, which compaction drops.
    {"removed older key", 2, "set a, set b, remove a, set c", "b c", "b c"},
    {"missing get changes nothing", 2, "set a, set b, get z, set c", "b c", "_ b c"},
    {"remove missing changes nothing", 2, "set a, remove z, set b", "a b", "a b"},
    {"clear empties all", 2, "set a, set b, clear", "", ""},
    {"clear then refill", 2, "set a, clear, set b, set c", "b c", "b c"},
    // The list grows by empty slots up to twice the capacity before it is compacted.
    {"compaction past twice capacity", 2, "set a, set b, get a, get b, get a", "a b", "b a"},
    {"capacity one", 1, "set a, set b", "b", "_ b"},
    {"capacity below one acts as one", 0, "set a, set b", "b", "_ b"},
    {"orphan re-set evicts the live key", 2, "set a, set b, remove b, set b", "b", "_ b"},
    {"larger table keeps recent three", 3, "set a, set b, set c, get a, set d, set e", "a d e",
     "_ a d e"},
};

void PrintTo(const LRUCase& c, std::ostream* os)
{
    *os << c.script;
}

class DWLRUTableCases : public testing::TestWithParam<LRUCase> {};

TEST_P(DWLRUTableCases, EvictionOrder)
{
    const LRUCase& c = GetParam();
    Table table(c.capacity);
    run(table, c.script);
    EXPECT_EQ(contents(table), c.present) << c.script;
    EXPECT_EQ(orderText(table), c.order) << c.script;
}

INSTANTIATE_TEST_SUITE_P(Scripts, DWLRUTableCases, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<LRUCase>& info) {
                             std::string name = info.param.name;
                             for (char& ch : name) {
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             }
                             return name;
                         });

TEST(DWLRUTable, ReplacingKeepsNewestObjectAndEvictedObjectsStayValid)
{
    auto table = Table::LRUTableWithCapacity(1);
    auto first = std::make_shared<QString>("first");
    table->setObject(first, "a");
    std::shared_ptr<QString> held = table->objectForKey("a");
    table->setObject(std::make_shared<QString>("second"), "a");
    EXPECT_EQ(*table->objectForKey("a"), "second");
    table->setObject(std::make_shared<QString>("third"), "b");
    EXPECT_EQ(table->objectForKey("a"), nullptr);
    ASSERT_TRUE(held);
    EXPECT_EQ(*held, "first");
}

TEST(DWLRUTable, ClearThenGetAnswersNothing)
{
    Table table(4);
    run(table, "set a, set b");
    table.clear();
    EXPECT_EQ(table.objectForKey("a"), nullptr);
    EXPECT_EQ(table.count(), 0u);
}

TEST(DWLRUTable, PointerIdentityKeys)
{
    // The element content cache keys entries by the element's address.
    int x = 0, y = 0, z = 0;
    DWLRUTable<const void*, std::shared_ptr<int>> table(2);
    table.setObject(std::make_shared<int>(1), &x);
    table.setObject(std::make_shared<int>(2), &y);
    table.setObject(std::make_shared<int>(3), &z);
    EXPECT_EQ(table.objectForKey(&x), nullptr);
    EXPECT_EQ(*table.objectForKey(&z), 3);
}

TEST(DWLRUTable, ConcurrentUseKeepsTheBound)
{
    DWLRUTable<int, std::shared_ptr<int>> table(8);
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([&table, t] {
            for (int i = 0; i < 20000; ++i) {
                const int key = (i * 7 + t) % 29;
                switch (i % 4) {
                case 0: table.setObject(std::make_shared<int>(key), key); break;
                case 3: table.removeObjectForKey(key); break;
                default: {
                    auto v = table.objectForKey(key);
                    if (v) {
                        ASSERT_EQ(*v, key);
                    }
                }
                }
                ASSERT_LE(table.count(), 8u);
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_LE(table.count(), 8u);
    EXPECT_LE(table.orderSlots().size(), 16u + 1u);
}

TEST(DrawingContext, SharedInstanceStartsIdleAndNotPrinting)
{
    DrawingContext* context = DrawingContext::sharedDrawingContext();
    ASSERT_EQ(context, DrawingContext::sharedDrawingContext());
    EXPECT_EQ(context->state(), DrawingContext::NoInteraction);
    EXPECT_FALSE(context->printing());
    context->setState(DrawingContext::Rotating);
    context->setPrinting(true);
    int seenState = -1;
    bool seenPrinting = false;
    std::thread reader([&] {
        seenState = context->state();
        seenPrinting = context->printing();
    });
    reader.join();
    EXPECT_EQ(seenState, 4);
    EXPECT_TRUE(seenPrinting);
    context->setState(DrawingContext::NoInteraction);
    context->setPrinting(false);
}

} // namespace

// Pictures are bounded by their bytes as well as by their count: the least recently used go
// first, the one just stored always stays, and replacing or removing an entry gives its cost back.
TEST(DWLRUTable, TotalCostLimitEvictsLeastRecentlyUsed)
{
    using Costed = DWLRUTable<int, std::shared_ptr<int>>;
    Costed table(10);
    table.setTotalCostLimit(100, [](const std::shared_ptr<int>& value) { return value ? std::size_t(*value) : 0; });
    table.setObject(std::make_shared<int>(40), 1);
    table.setObject(std::make_shared<int>(40), 2);
    EXPECT_EQ(table.totalCost(), 80u);
    table.objectForKey(1);                       // 2 is now the least recent
    table.setObject(std::make_shared<int>(30), 3);
    EXPECT_FALSE(table.containsKey(2));
    EXPECT_TRUE(table.containsKey(1));
    EXPECT_TRUE(table.containsKey(3));
    EXPECT_EQ(table.totalCost(), 70u);
    table.setObject(std::make_shared<int>(10), 1);  // replaced: its old cost goes
    EXPECT_EQ(table.totalCost(), 40u);
    table.setObject(std::make_shared<int>(500), 4); // alone over the limit: stays, the rest go
    EXPECT_TRUE(table.containsKey(4));
    EXPECT_EQ(table.count(), 1u);
    EXPECT_EQ(table.totalCost(), 500u);
    table.removeObjectForKey(4);
    EXPECT_EQ(table.totalCost(), 0u);
    table.setObject(std::make_shared<int>(20), 5);
    table.clear();
    EXPECT_EQ(table.totalCost(), 0u);
}
