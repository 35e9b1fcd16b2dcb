// Times the local store as a terminal server uses it at 8 a.m.: opening it to read a recipe,
// storing a recipe of 300 artefacts, and 16 programs at once that each open it, read, store a
// host configuration and close it.
// Usage: store-bench [RUNS]   (default 21; prints medians, and for the 16 programs the wall time
// and how many found the store in use)
#include "distribution/VoltariSQLite.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>
#include <vector>

namespace {

// Artefacts differ in name, URI and size but share one digest text: with 300 of them, the last has
// i = 299 and becomes file299 with 100299 bytes.
TReceitaRestResult recipe(const QString& version, int artefacts)
{
    TReceitaRestResult result;
    result.receita.produtoID = QStringLiteral("BREVANT");
    result.receita.versaoProduto = version;
    result.receita.produtoNome = QStringLiteral("Imbriq ERP");
    for (int i = 0; i < artefacts; ++i) {
        TSQLArtefato artefato;
        artefato.nome = QStringLiteral("file%1").arg(i);
        artefato.extensao = QStringLiteral("dll");
        artefato.fileUri = QStringLiteral("APP/lib/file%1.dll").arg(i);
        artefato.sha1 = QString(40, u'a');
        artefato.filesize = 100000 + i;
        result.artefatos.append(artefato);
    }
    return result;
}

// Needs at least one run, since an empty list has no middle element. 21 runs return index 10, the
// 11th fastest; an even count returns the upper middle, so 4 runs return index 2.
double medianMs(int runs, const std::function<void()>& work)
{
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        work();
        times.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    // Text that is not a number converts to 0 and is raised to 1, which keeps medianMs from
    // indexing an empty list.
    const int runs = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 21;
    QTemporaryDir root;
    QDir().mkpath(root.filePath(QStringLiteral("boot/shared")));
    const QString file = root.filePath(QStringLiteral("boot/shared/Voltari.db3"));
    {
        TVoltariSQLite store(nullptr, file);
        for (int version = 1; version <= 5; ++version) {
            TReceitaRestResult stored = recipe(QStringLiteral("10.2.0.%1").arg(version), 300);
            store.AddReceita(stored);
        }
    }
    QTextStream out(stdout);
    out << "open, read a recipe of 300 artefacts, close: "
        << medianMs(runs,
                    [&] {
                        TVoltariSQLite store(nullptr, file);
                        store.getReceitaFromSQLite(QStringLiteral("BREVANT"),
                                                   QStringLiteral("10.2.0.3"));
                    })
        << " ms" << Qt::endl;
    out << "store a recipe of 300 artefacts: "
        << medianMs(runs,
                    [&] {
                        TVoltariSQLite store(nullptr, file);
                        // The set-up already stored this version, so no run brings a new one.
                        // Opening the store and building the recipe count in the time too.
                        TReceitaRestResult again = recipe(QStringLiteral("10.2.0.5"), 300);
                        store.AddReceita(again);
                    })
        << " ms" << Qt::endl;

    constexpr int programs = 16;
    std::atomic<int> inUse{0};
    QElapsedTimer wall;
    wall.start();
    std::vector<std::thread> threads;
    for (int i = 0; i < programs; ++i) {
        // The loop changes i while threads run, so each takes a copy; file and inUse are shared by
        // reference and outlive the threads.
        threads.emplace_back([&, i] {
            try {
                TVoltariSQLite store(nullptr, file);
                store.getReceitaFromSQLite(QStringLiteral("BREVANT"), QStringLiteral("10.2.0.3"));
                TSQLOracleConnection connection;
                connection.logonDatabase = QStringLiteral("DB%1").arg(i);
                connection.schema = QStringLiteral("EMPRESA1");
                store.AddOracleConnection(connection);
            } catch (const ELocalStoreInUse&) {
                // Caught inside the thread, because an exception leaving it would end the whole
                // process. A program counted here skips its remaining steps.
                ++inUse;
            }
        });
    }
    // Joining first makes the wall time cover the slowest program and the count final.
    for (std::thread& thread : threads) {
        thread.join();
    }
    out << programs << " programs at once (open, read, store, close): " << wall.elapsed()
        << " ms, store in use for " << inUse.load() << Qt::endl;
    return 0;
}
