#include "shared/CommandLine.h"

#include "Programs.h"
#include "RunningProgram.h"
#include "TestSandbox.h"
#include "shared/LaunchIdentity.h"

#include <QFile>
#include <gtest/gtest.h>
#include <random>

namespace {

using namespace std::chrono_literals;

struct ParamCase {
    const char* name;
    QStringList params;
    QString key;
    bool found;
    QString value;
};

class ParamValue : public testing::TestWithParam<ParamCase> {};

TEST_P(ParamValue, TakesTheFirstParameterHoldingTheKey)
{
    const ParamCase& row = GetParam();
    QString value = QStringLiteral("unchanged");
    EXPECT_EQ(TCommandLine(QString(), row.params).paramValue(row.key, value), row.found);
    EXPECT_EQ(value, row.value);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ParamValue,
    testing::Values(
        ParamCase{"SchemaAfterLogonDatabase",
                  {QStringLiteral("/LOGONDATABASE=PROD"), QStringLiteral("/SCHEMA=ERP")},
                  QStringLiteral("/SCHEMA"),
                  true,
                  QStringLiteral("ERP")},
        ParamCase{
            "NoParameters", {}, QStringLiteral("/SCHEMA"), false, QStringLiteral("unchanged")},
        ParamCase{
            "EmptyValue", {QStringLiteral("/SCHEMA=")}, QStringLiteral("/SCHEMA"), true, QString()},
        ParamCase{"FirstOfTwoWins",
                  {QStringLiteral("/SCHEMA=A"), QStringLiteral("/SCHEMA=B")},
                  QStringLiteral("/SCHEMA"),
                  true,
                  QStringLiteral("A")},
        ParamCase{"CaseMatters",
                  {QStringLiteral("/schema=erp")},
                  QStringLiteral("/SCHEMA"),
                  false,
                  QStringLiteral("unchanged")},
        ParamCase{"NameWithoutEqualsDoesNotCount",
                  {QStringLiteral("/SCHEMA")},
                  QStringLiteral("/SCHEMA"),
                  false,
                  QStringLiteral("unchanged")},
        ParamCase{"KeyInsideIsCutAtTheKeyLength",
                  {QStringLiteral("XX/SCHEMA=ERP")},
                  QStringLiteral("/SCHEMA"),
                  true,
                  QStringLiteral("A=ERP")},
        ParamCase{"ValueMayHoldEquals",
                  {QStringLiteral("/SCHEMA=A=B")},
                  QStringLiteral("/SCHEMA"),
                  true,
                  QStringLiteral("A=B")}),
    [](const testing::TestParamInfo<ParamCase>& info) { return info.param.name; });

struct JoinCase {
    const char* name;
    QStringList texts;
    QString joined;
};

class JoinUniqueParams : public testing::TestWithParam<JoinCase> {};

TEST_P(JoinUniqueParams, LeavesOutTextsAlreadyJoined)
{
    EXPECT_EQ(joinUniqueParams(GetParam().texts), GetParam().joined);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, JoinUniqueParams,
    testing::Values(JoinCase{"Nothing", {}, QString()},
                    JoinCase{"SecondContainedInFirst",
                             {QStringLiteral("/SCHEMA=ERP ") + launchToken, launchToken},
                             QStringLiteral("/SCHEMA=ERP ") + launchToken},
                    JoinCase{"EmptyFirstGivesBlankThenToken",
                             {QString(), launchToken},
                             QStringLiteral(" ") + launchToken},
                    JoinCase{
                        "RestartOrder",
                        {QStringLiteral("-RESTART"), QStringLiteral("/SCHEMA=ERP"), launchToken},
                        QStringLiteral("-RESTART /SCHEMA=ERP ") + launchToken},
                    JoinCase{"ContainedAnywhereCounts",
                             {QStringLiteral("/SCHEMA=ERPX"), QStringLiteral("ERP")},
                             QStringLiteral("/SCHEMA=ERPX")},
                    JoinCase{"CaseMatters",
                             {QStringLiteral("abc"), QStringLiteral("ABC")},
                             QStringLiteral("abc ABC")},
                    JoinCase{"TwoEmptyTexts", {QString(), QString()}, QStringLiteral(" ")}),
    [](const testing::TestParamInfo<JoinCase>& info) { return info.param.name; });

TEST(JoinUniqueParamsAtLarge, AgreesWithSearchingEverythingJoinedBefore)
{
    // A few letters and blanks, so that texts often occur inside, and across, earlier ones.
    std::mt19937 random(20261214);
    const QString letters = QStringLiteral("ab \u00e9");
    const auto randomText = [&] {
        QString text;
        for (int length = static_cast<int>(random() % 7); length > 0; --length) {
            text += letters[static_cast<qsizetype>(random() % letters.size())];
        }
        return text;
    };
    for (int round = 0; round < 3000; ++round) {
        QStringList texts;
        for (int count = 1 + static_cast<int>(random() % 12); count > 0; --count) {
            texts << randomText();
        }
        QString expected;
        for (const QString& text : texts) {
            if (text.isEmpty() || !expected.contains(text)) {
                expected += u' ' + text;
            }
        }
        ASSERT_EQ(joinUniqueParams(texts), expected.mid(1)) << texts.join(u'|').toStdString();
    }
}

TEST(CommandLine, TokenIsACaseSensitiveSubstringOfTheRawLine)
{
    const TCommandLine line(QStringLiteral("C:\\Imbriq\\Brevant.exe -RESTARTX /SCHEMA=ERP"),
                            {QStringLiteral("-RESTARTX"), QStringLiteral("/SCHEMA=ERP")});
    EXPECT_TRUE(line.hasToken(QStringLiteral("-RESTART")));
    EXPECT_TRUE(line.hasToken(QStringLiteral("Brevant.exe")));
    EXPECT_FALSE(line.hasToken(QStringLiteral("-restart")));
    EXPECT_EQ(line.joinedParams(), QStringLiteral("-RESTARTX /SCHEMA=ERP"));
    EXPECT_EQ(buildParam(QStringLiteral("/SCHEMA"), QStringLiteral("ERP")),
              QStringLiteral("/SCHEMA=ERP"));
    EXPECT_EQ(buildParam(QStringLiteral("/SCHEMA"), QString()), QStringLiteral("/SCHEMA="));
}

TEST(CommandLine, ARealProgramSeesItsParametersWithoutQuotes)
{
    const std::string report = (makeTestFolder("cmdline") / "args.txt").string();
    RunningProgram probe(probeProgram().toStdString(), {"args", report, "/LOGONDATABASE=PROD",
                                                        "two words", launchToken.toStdString()});
    ASSERT_EQ(probe.waitForExit(20s), 0);

    QFile file(QString::fromStdString(report));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(file.readAll()),
              QStringLiteral("joined=args ") + QString::fromStdString(report) +
                  QStringLiteral(" /LOGONDATABASE=PROD two words ") + launchToken +
                  QStringLiteral("\nprogram-in-raw-line=1\ntoken=1\n"));
}

} // namespace
