#include "core/VoltariManager.h"

#include "SplashRecorder.h"
#include "UpdateInstallation.h"
#include "Waiting.h"
#include "records/DTPRegistry.h"

#include <QFileInfo>

namespace {

using namespace std::chrono_literals;

// The controller over the installation of the update tests; the selection dialog is answered
// by the test, which sees the record it is handed.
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
                const bool confirm = answers.at(static_cast<std::size_t>(fOffered.size() - 1));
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
    // The hand-over, then the tidying of the installation, which had nothing to remove.
    ASSERT_GE(splash.lines.size(), 2);
    EXPECT_EQ(splash.lines[splash.lines.size() - 2], QStringLiteral("Aguarde...|new|100|100"));
    EXPECT_EQ(splash.lines.last(),
              QStringLiteral("limpieza: 0 versiones y 0 archivos eliminados|new|0|0"));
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
        const SplashRecorder splash;
        controller.start(true);
        QStringList folders = QDir(fRoot + QStringLiteral("boot"))
                                  .entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        folders.removeOne(empresaVersion);
        folders.removeOne(QStringLiteral("shared"));
        EXPECT_EQ(folders, item.folders);
        EXPECT_EQ(splash.textsStartingWith(QStringLiteral("limpieza")), item.housekeeping);
    }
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
