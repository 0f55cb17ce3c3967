#include <platform/store/objectregistry.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <utility>
#include <vector>

namespace tarnwick::platform {
namespace {

// The registry keeps dense keys in an array and the others in a hash, moving keys between them
// as the array grows; whatever the order of keys, it must answer as a plain map does.
TEST(ObjectRegistry, AnswersAsAMapForDenseSparseAndOddKeys)
{
    // Never read through: the registry only stores the pointers.
    std::vector<std::uint64_t> markers(64);
    const auto object = [&markers](std::size_t i) {
        return reinterpret_cast<ManagedObject *>(&markers[i % markers.size()]);
    };
    ObjectRegistry registry;
    std::map<std::pair<int, qint64>, ManagedObject *> expected;
    const auto check = [&] {
        ASSERT_EQ(registry.size(), qsizetype(expected.size()));
        for (const auto &[key, value] : expected)
            ASSERT_EQ(registry.find(key.first, key.second), value)
                << key.first << " " << key.second;
        const QList<ManagedObject *> values = registry.values();
        std::vector<ManagedObject *> seen(values.begin(), values.end());
        std::vector<ManagedObject *> wanted;
        for (const auto &entry : expected)
            wanted.push_back(entry.second);
        std::sort(seen.begin(), seen.end());
        std::sort(wanted.begin(), wanted.end());
        ASSERT_EQ(seen, wanted);
    };

    // Far keys first (they go to the hash), then the dense run that makes the array reach them.
    const std::vector<qint64> far = {9000, 6000, 5000, 1LL << 40, -3, 0};
    for (std::size_t i = 0; i < far.size(); ++i) {
        registry.insert(1, far[i], object(i));
        expected[{1, far[i]}] = object(i);
    }
    check();
    for (qint64 key = 1; key <= 4000; ++key) {
        registry.insert(1, key, object(std::size_t(key)));
        expected[{1, key}] = object(std::size_t(key));
    }
    check();
    EXPECT_EQ(registry.find(1, 4001), nullptr);
    EXPECT_EQ(registry.find(2, 1), nullptr);
    EXPECT_EQ(registry.find(99, 1), nullptr);

    // Random inserts, replacements and removals over two tables, some far beyond the array.
    std::mt19937 random(41);
    std::uniform_int_distribution<qint64> near(-2, 12000);
    for (int step = 0; step < 20000; ++step) {
        const int table = 1 + int(random() % 2);
        const qint64 key = random() % 50 == 0 ? qint64(random()) << 20 : near(random);
        if (random() % 3 == 0) {
            registry.remove(table, key);
            expected.erase({table, key});
        } else {
            registry.insert(table, key, object(std::size_t(step)));
            expected[{table, key}] = object(std::size_t(step));
        }
    }
    check();
    registry.reserve(2, 30000);
    check();
}

} // namespace
} // namespace tarnwick::platform
