/*
 * Times how Decimal values are parsed, added, accumulated and compared. Parsing is timed for each
 * sample text on its own, while the other cases build their operands before the loop, so that
 * parsing stays out of their figures. The cases share only constant texts and can run in any
 * order.
 */
#include <platform/decimal.h>

#include <benchmark/benchmark.h>

#include <QString>

#include <array>

using tarnwick::platform::Decimal;

namespace {

// Amounts as they come from payment files and the store: mostly two places, some longer.
const std::array<QString, 4> amountTexts = {
    QStringLiteral("1234.50"),
    QStringLiteral("-0.05"),
    QStringLiteral("100000000.01"),
    QStringLiteral("98765432109876543210.123456789"),
};

Decimal amount(std::size_t index)
{
    // The index wraps, so 5 gives "-0.05"; a text that yields no value becomes a default Decimal.
    return Decimal::fromString(amountTexts[index % amountTexts.size()]).value_or(Decimal());
}

void decimalParse(benchmark::State &state)
{
    const QString &text = amountTexts[static_cast<std::size_t>(state.range(0))];
    state.SetLabel(text.toStdString());
    for (auto _ : state) {
        auto value = Decimal::fromString(text);
        benchmark::DoNotOptimize(value);
    }
}
// Both ends are included, giving runs 0 to 3, which keeps the index in decimalParse within the
// array.
BENCHMARK(decimalParse)->DenseRange(0, amountTexts.size() - 1);

void decimalAdd(benchmark::State &state)
{
    // Exponents differ between the operands, so the sum has to align them.
    const Decimal left = amount(0);
    const Decimal right = Decimal::fromString(u"0.125").value_or(Decimal());
    Decimal total;
    for (auto _ : state) {
        benchmark::DoNotOptimize(total = left + right);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(decimalAdd);

void decimalAccumulate(benchmark::State &state)
{
    const std::array<Decimal, 4> amounts = {amount(0), amount(1), amount(2), Decimal(7)};
    Decimal total;
    std::size_t index = 0;
    for (auto _ : state) {
        // The total carries over between iterations: each round of four adds 100001241.46.
        total += amounts[index++ % amounts.size()];
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(decimalAccumulate);

void decimalCompare(benchmark::State &state)
{
    const std::array<Decimal, 4> amounts = {amount(0), amount(1), amount(2), amount(3)};
    // Splits the amounts evenly: 1234.50 and -0.05 are not over it, 100000000.01 is by only 0.01,
    // and the long one is by far.
    const Decimal limit = Decimal::fromString(u"100000000").value_or(Decimal());
    std::size_t index = 0;
    for (auto _ : state) {
        const bool over = amounts[index++ % amounts.size()] > limit;
        benchmark::DoNotOptimize(over);
    }
}
BENCHMARK(decimalCompare);

} // namespace
