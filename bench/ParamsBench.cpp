// Times joinUniqueParams on ever more parameters, doubling their count each row, so that the
// growth shows: time in proportion to the parameters' length doubles per row.
// Usage: params-bench [FIRST_COUNT [ROWS]]   (default 10,000 parameters, 5 rows; median of 5)
#include "shared/CommandLine.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>
#include <algorithm>
#include <vector>

namespace {

// Distinct parameters, so every one is searched for and joined, and every thousandth one again.
QStringList parameters(int count)
{
    QStringList texts;
    for (int i = 0; i < count; ++i) {
        texts << QStringLiteral("/P%1").arg(i);
        if (i % 1000 == 0) {
            texts << QStringLiteral("/P1");
        }
    }
    return texts;
}

double medianMilliseconds(const QStringList& texts, int expectedBlanks)
{
    std::vector<double> times;
    for (int run = 0; run < 5; ++run) {
        QElapsedTimer timer;
        timer.start();
        const QString joined = joinUniqueParams(texts);
        times.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        if (joined.count(u' ') != expectedBlanks) {
            qFatal("joined %lld parameters instead of %d",
                   static_cast<long long>(joined.count(u' ') + 1), expectedBlanks + 1);
        }
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int first = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 10000;
    const int rows = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 5;
    QTextStream out(stdout);
    double previous = 0;
    for (int row = 0, count = first; row < rows; ++row, count *= 2) {
        const QStringList texts = parameters(count);
        const double ms = medianMilliseconds(texts, count - 1);
        out << QStringLiteral("%1 parameters, %2 characters: %3 ms")
                   .arg(count)
                   .arg(texts.join(u' ').size())
                   .arg(ms, 0, 'f', 1);
        if (previous > 0) {
            out << QStringLiteral(" (x%1 the row before)").arg(ms / previous, 0, 'f', 2);
        }
        out << '\n';
        out.flush();
        previous = ms;
    }
    return 0;
}
