#include "core/VoltariManager.h"

#include "SplashRecorder.h"
#include "TestFiles.h"
#include "UpdateInstallation.h"
#include "Waiting.h"
#include "dbconfig/OracleSession.h"
#include "records/DTPRegistry.h"
#include "shared/RunLog.h"

#include <QFile>
#include <QFileInfo>

namespace {

using namespace std::chrono_literals;

// The controller over the installation of the update tests; the selection dialog is answered
// by the test, which sees the record it is handed.
// The run log's lines of the installation's tidying, as the splash would have shown them.
QStringList housekeepingLines()
{
    QStringList found;
    for (const QString& line : QString::fromUtf8(readTestFile(TRunLog::filePath())).split(u'\n')) {
        const qsizetype at = line.indexOf(QStringLiteral(": limpieza"));
        if (at >= 0) {
            found.append(line.mid(at + 2).trimmed());
        }
    }
    return found;
}

class Controller : public UpdateInstallation {
protected:
    void TearDown() override
    {
        TVoltariManager::setSelectionDialog({});
        UpdateInstallation::TearDown();
    }

    // Answers the selections in turn (true: confirm with STANDIN, false: cancel) and records
    // the schema each one was offered.
    void answerSelections(std::vector<bool> answers)
    {
        TVoltariManager::setSelectionDialog(
            [this, answers = std::move(answers)](TSQLOracleConnection& R, bool,
                                                 std::shared_ptr<TOracleSession>&) {
                fOffered.append(R.schema);
                const auto turn = static_cast<std::size_t>(fOffered.size() - 1);
                if (turn >= answers.size()) {
                    // Cancelled, so the run ends; the boxes say why it asked again.
                    ADD_FAILURE() << "selection offered once more than expected, after the boxes "
                                  << fBoxes.join(QStringLiteral(" | ")).toStdString();
                    return false;
                }
                const bool confirm = answers[turn];
                if (confirm) {
                    R.logonDatabase = QStringLiteral("STANDIN");
                }
                return confirm;
            });
    }

    static TCommandLine commandLine(const QStringList& parameters)
    {
        return {QStringLiteral("Voltari.bootstrap.exe ") + parameters.join(u' '), parameters};
    }

    QStringList clientParameters() const
    {
        QStringList parameters;
        for (const QString& line : QString::fromUtf8(readTestFile(fReport)).split(u'\n')) {
            if (line.startsWith(QStringLiteral("param="))) {
                parameters.append(line.mid(6));
            }
        }
        return parameters;
    }

    QStringList fOffered;
};

TEST_F(Controller, AConfirmedSelectionUpdatesAndStartsTheClientWithAllParameters)
{
    startService();
    answerSelections({true});
    const QStringList parameters{QStringLiteral("/LOGONDATABASE=STANDIN"),
                                 QStringLiteral("/SCHEMA=EMPRESA1"), launchToken};
    TVoltariManager controller(commandLine(parameters), fInstances);
    const SplashRecorder splash;
    controller.start(true);

    EXPECT_EQ(fOffered, QStringList{QStringLiteral("EMPRESA1")});
    EXPECT_EQ(clientParameters(), parameters + QStringList{QStringLiteral("/MONITOR")});
    EXPECT_EQ(fBoxes, QStringList());
    EXPECT_EQ(TDTPRegistry::getDatabaseConection(), QStringLiteral("STANDIN"));
    EXPECT_EQ(TDTPRegistry::getBaseDados(), QStringLiteral("EMPRESA1"));
    EXPECT_EQ(splash.lines.first(), QStringLiteral("buscando config. de bases...|new|0|0"));
    EXPECT_TRUE(splash.lines.contains(QStringLiteral("probando repository EMPRESA1|new|0|0")));
    // The hand-over ends the splash; the tidying of the installation, which had nothing to
    // remove, comes after it, in the run log only.
    EXPECT_EQ(splash.lines.last(), QStringLiteral("Aguarde...|new|100|100"));
    EXPECT_EQ(splash.linesWhenGone, splash.lines.size());
    EXPECT_EQ(housekeepingLines(), QStringList{QStringLiteral("limpieza: 0 versiones y 0 archivos "
                                                              "eliminados")});
}

TEST_F(Controller, OnlyAClientThatShowedItsWindowLetsOlderVersionsGo)
{
    struct Case {
        const char* name;
        QByteArray exitCode;
        QStringList folders;
        QStringList housekeeping;
    };
    const QStringList older{QStringLiteral("10.1.0.1"), QStringLiteral("10.1.0.2")};
    const std::vector<Case> cases{
        {"the client exits at once", "3", older, {}},
        {"the client shows its window",
         {},
         {},
         {QStringLiteral("limpieza: 2 versiones y 0 archivos eliminados")}},
    };
    startService();
    qputenv("VOLTARI_VERSIONS_TO_KEEP", "1");
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        for (const QString& version : older) {
            writeTestFile(fRoot + QStringLiteral("boot/") + version +
                              QStringLiteral("/brevant.exe"),
                          "client");
        }
        qputenv("BREVANT_STANDIN_EXIT_CODE", item.exitCode);
        fOffered.clear();
        answerSelections({true});
        TVoltariManager controller(commandLine({QStringLiteral("/LOGONDATABASE=STANDIN"),
                                                QStringLiteral("/SCHEMA=EMPRESA1"), launchToken}),
                                   fInstances);
        QFile::remove(TRunLog::filePath());
        const SplashRecorder splash;
        controller.start(true);
        QStringList folders = QDir(fRoot + QStringLiteral("boot"))
                                  .entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        folders.removeOne(empresaVersion);
        folders.removeOne(QStringLiteral("shared"));
        EXPECT_EQ(folders, item.folders);
        EXPECT_EQ(housekeepingLines(), item.housekeeping);
    }
}

// The selection's logon to the chosen database carries the update; a selection that hands none
// never leaves the update to an earlier cycle's logon, which may be to another database.
TEST_F(Controller, TheUpdateReadsTheSchemaThroughTheSelectionsLogon)
{
    const auto standin = std::make_shared<TOracleSession>();
    ASSERT_EQ(standin->logOn(QStringLiteral("STANDIN")), std::nullopt);
    struct Choice {
        QString database;
        std::shared_ptr<TOracleSession> session;
    };
    // Confirms each choice in turn with the schema offered, then cancels.
    const auto answer = [this](std::vector<Choice> choices) {
        TVoltariManager::setSelectionDialog(
            [this, choices = std::move(choices)](TSQLOracleConnection& R, bool,
                                                 std::shared_ptr<TOracleSession>& session) {
                fOffered.append(R.schema);
                const auto turn = static_cast<std::size_t>(fOffered.size() - 1);
                if (turn >= choices.size()) {
                    return false;
                }
                R.logonDatabase = choices[turn].database;
                session = choices[turn].session;
                return true;
            });
    };
    const QStringList parameters{QStringLiteral("/LOGONDATABASE=STANDIN"),
                                 QStringLiteral("/SCHEMA=EMPRESA1"), launchToken};

    // Another database, whose name the TNS file does not know, chosen after a failed update.
    serviceDown();
    answer({{QStringLiteral("STANDIN"), standin}, {QStringLiteral("NOPE"), nullptr}});
    {
        TVoltariManager controller(commandLine(parameters), fInstances);
        controller.start(true);
        ASSERT_EQ(fBoxes.size(), 3) << qPrintable(fBoxes.join(u'\n'));
        EXPECT_TRUE(fBoxes[0].startsWith(QStringLiteral("¡¡Receta no encotrada")));
        EXPECT_FALSE(fBoxes[1].startsWith(QStringLiteral("¡¡Receta no encotrada")))
            << "the schema was read without a logon to the chosen database";
        EXPECT_FALSE(controller.service().OracleApi().oracleSession()->connected());
    }

    fBoxes.clear();
    fOffered.clear();
    startService();
    ASSERT_EQ(standin->logOn(QStringLiteral("STANDIN")), std::nullopt);
    answer({{QStringLiteral("STANDIN"), standin}});
    TVoltariManager controller(commandLine(parameters), fInstances);
    controller.start(true);
    EXPECT_EQ(controller.service().OracleApi().oracleSession(), standin);
    EXPECT_EQ(fBoxes, QStringList());
    EXPECT_TRUE(QFileInfo::exists(fReport)) << "the client was not started";
}

TEST_F(Controller, AFailedUpdateShowsItsMessageAndOffersTheSelectionAgain)
{
    serviceDown();
    answerSelections({true, false});
    TVoltariManager controller(commandLine({launchToken}), fInstances);
    TDTPRegistry::setBaseDados(QStringLiteral("EMPRESA1"));
    const SplashRecorder splash;
    controller.start(true);

    EXPECT_EQ(fOffered, (QStringList{QStringLiteral("EMPRESA1"), QStringLiteral("EMPRESA1")}));
    ASSERT_EQ(fBoxes.size(), 1);
    EXPECT_TRUE(
        fBoxes[0].startsWith(QStringLiteral("¡¡Receta no encotrada para 'BREVANT/EMPRESA1'")));
    // One splash log across both selections: the second one follows the lines of the first.
    EXPECT_EQ(splash.textsStartingWith(QStringLiteral("buscando config. de bases...")).size(), 2);
    EXPECT_EQ(splash.lines.last(), QStringLiteral("buscando config. de bases...|new|0|0"));
    EXPECT_FALSE(QFileInfo::exists(fReport));
}

TEST_F(Controller, TheSchemaOfferedComesFromTheCommandLineOrTheSettings)
{
    struct Case {
        const char* name;
        QStringList parameters;
        QString offered;
        QString remembered;
    };
    const std::vector<Case> cases{
        {"both given are remembered",
         {QStringLiteral("/LOGONDATABASE=OTRA"), QStringLiteral("/SCHEMA=ERP01")},
         QStringLiteral("ERP01"),
         QStringLiteral("ERP01")},
        {"a schema alone is ignored",
         {QStringLiteral("/SCHEMA=ERP01")},
         QStringLiteral("EMPRESA1"),
         QStringLiteral("EMPRESA1")},
        {"a restart's schema wins over the remembered one",
         {QStringLiteral("-RESTART"), QStringLiteral("/SCHEMA=ERP02")},
         QStringLiteral("ERP02"),
         QStringLiteral("EMPRESA1")},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        TDTPRegistry::setDatabaseConection(QStringLiteral("STANDIN"));
        TDTPRegistry::setBaseDados(QStringLiteral("EMPRESA1"));
        fOffered.clear();
        answerSelections({false});
        TVoltariManager controller(commandLine(item.parameters + QStringList{launchToken}),
                                   fInstances);
        controller.start(true);
        EXPECT_EQ(fOffered, QStringList{item.offered});
        EXPECT_EQ(TDTPRegistry::getBaseDados(), item.remembered);
    }
}

TEST_F(Controller, TheRestartStartsTheLauncherWithTheSchemaAndTheToken)
{
    ASSERT_TRUE(
        QFile::copy(QStringLiteral(VOLTARI_STANDIN_PATH), fRoot + QStringLiteral("Brevant.exe")));
    qputenv("BREVANT_STANDIN_EXIT_CODE", "0");
    TVoltariManager controller(commandLine({launchToken}), fInstances);
    controller.service().OracleConfig().schema = QStringLiteral("EMPRESA1");
    controller.ReloadApp(QString());
    ASSERT_TRUE(waitUntil([&] { return QFileInfo(fReport).size() > 0; }, 20s));
    EXPECT_EQ(clientParameters(), (QStringList{QStringLiteral("-RESTART"),
                                               QStringLiteral("/SCHEMA=EMPRESA1"), launchToken}));
}

} // namespace
