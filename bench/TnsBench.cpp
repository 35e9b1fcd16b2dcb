// Times the two TNS readers on a generated file of 5,000 entries in the editor's layout.
// Usage: tns-bench [RUNS [ENTRIES]]   (default 21 runs of 5,000 entries; prints the file's size
// and each reader's median)
#include "tns/MemTable.h"
#include "tns/TNSApi.h"
#include "tns/TNSGenerico.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <functional>
#include <vector>

namespace {

// Shared by the writer, the count check and the printed header. Main changes it only before
// writeFile runs, because the file and the expected count must agree.
int entryCount = 5000;

// Written by the editor's own writer, from its table.
QString writeFile(const QString& folder)
{
    TMemTable table(TMemTable::tnsEditorFields());
    table.open();
    const auto set = [&table](const char* field, const QString& value) {
        table.setValue(table.fieldIndex(QString::fromLatin1(field)), value);
    };
    for (int i = 0; i < entryCount; ++i) {
        table.append();
        set("NAMETNS", QStringLiteral("DB%1").arg(i, 5, 10, QLatin1Char('0')));
        set("PROTOCOL", QStringLiteral("TCP"));
        set("HOST", QStringLiteral("db%1.example.test").arg(i));
        set("PORT", QStringLiteral("1521"));
        set("SERVER", QStringLiteral("DEDICATED"));
        set("SERVICE_NAME", QStringLiteral("ERP%1").arg(i));
        table.post();
    }
    // Declared before the list, so it is destroyed after it.
    QObject owner;
    TListaTNSGenerico list(&owner);
    list.LoadFromDataset(&table);
    const QString path = folder + QStringLiteral("/TNSNAMES.ORA");
    list.SaveToFile(path);
    return path;
}

// The callback returns how many entries it read. A count other than entryCount ends the program,
// so a reader that loses entries can't pass for a fast one.
double medianMilliseconds(int runs, const std::function<qsizetype()>& read)
{
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        const qsizetype entries = read();
        // The clock is read before the count is checked, so the check isn't timed; 2,500,000 ns is
        // stored as 2.5.
        times.push_back(timer.nsecsElapsed() / 1e6);
        if (entries != entryCount) {
            qFatal("read %lld entries instead of %d", static_cast<long long>(entries), entryCount);
        }
    }
    std::sort(times.begin(), times.end());
    // With 21 runs this is index 10, the eleventh time. An even number takes the upper of the two
    // middle times, without averaging: index 2 of 4.
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 21;
    if (argc > 2) {
        entryCount = QString::fromLocal8Bit(argv[2]).toInt();
    }
    // Deletes the folder and the generated file when it goes out of scope, so it has to outlive
    // both measurements.
    QTemporaryDir folder;
    const QString path = writeFile(folder.path());

    QTextStream out(stdout);
    out << QStringLiteral("file: %1 entries, %2 bytes; median of %3 runs\n")
               .arg(entryCount)
               .arg(QFileInfo(path).size())
               .arg(runs);
    out << QStringLiteral("DecodeTNSFile (lenient)     %1 ms\n")
               .arg(medianMilliseconds(
                        runs, [&] { return TTNSApi().DecodeTNSFile(path, QString()).size(); }),
                    0, 'f', 2);
    QObject owner;
    TListaTNSGenerico list(&owner);
    out << QStringLiteral("LoadFromFile (strict)       %1 ms\n")
               .arg(medianMilliseconds(runs,
                                       [&] {
                                           // One list serves all the runs, so the count check also
                                           // requires each load to replace the previous entries:
                                           // adding to them would give 10,000 on the second run of
                                           // 5,000.
                                           list.LoadFromFile(path);
                                           return list.ListaTNS().size();
                                       }),
                    0, 'f', 2);
    return 0;
}
