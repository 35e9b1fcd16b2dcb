#include "records/VoltariConnectionFactory.h"

#include <gtest/gtest.h>

namespace {

const QString testBaseUrl = QStringLiteral("http://10.0.0.7:8180/master-api/rest/");

struct ConfigurationCase {
    const char* name;
    TTipoConfiguracao tipo;
    QString ip;
    qint32 porta;
    QString sourceHost;
    QString expected;
};

class HostFromConfiguration : public testing::TestWithParam<ConfigurationCase> {};

TEST_P(HostFromConfiguration, GivesTheAddressTheConnectionTestProbes)
{
    const ConfigurationCase& row = GetParam();
    TSQLOracleConnection connection;
    connection.TipoConfiguracao = row.tipo;
    connection.ip = row.ip;
    connection.porta = row.porta;
    EXPECT_EQ(TVoltariConnectionFactory::getHostFromConfiguration(connection, row.sourceHost),
              row.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HostFromConfiguration,
    testing::Values(
        ConfigurationCase{"AutomaticaLeavesTheUrlUntouched", TTipoConfiguracao::tpAutomatica,
                          QStringLiteral(" 10.9.9.9 "), 9090,
                          QStringLiteral("http://10.0.0.7:8180/master-api/rest/doc?x=1"),
                          QStringLiteral("http://10.0.0.7:8180/master-api/rest/doc?x=1")},
        ConfigurationCase{"ManualTakesTrimmedIpAndPorta", TTipoConfiguracao::tpManual,
                          QStringLiteral(" \t10.9.9.9\r\n "), 9090, testBaseUrl,
                          QStringLiteral("http://10.9.9.9:9090/master-api/rest/")},
        ConfigurationCase{"TnsWithEmptyIpLeavesTheHostEmpty", TTipoConfiguracao::tpTNS, QString(),
                          9090, testBaseUrl, QStringLiteral("http://:9090/master-api/rest/")},
        ConfigurationCase{"PortaZeroIsWrittenNotReplaced", TTipoConfiguracao::tpManual,
                          QStringLiteral("10.9.9.9"), 0, testBaseUrl,
                          QStringLiteral("http://10.9.9.9:0/master-api/rest/")},
        ConfigurationCase{"IpWithSchemeIsInsertedUnchanged", TTipoConfiguracao::tpManual,
                          QStringLiteral("https://10.9.9.9"), 9090, testBaseUrl,
                          QStringLiteral("http://https://10.9.9.9:9090/master-api/rest/")},
        ConfigurationCase{"DocumentQueryAndFragmentDropped", TTipoConfiguracao::tpTNS,
                          QStringLiteral("10.9.9.9"), 9090,
                          QStringLiteral("http://10.0.0.7:8180/master-api/rest/receita.json?p=a/"
                                         "b#top"),
                          QStringLiteral("http://10.9.9.9:9090/master-api/rest/")}),
    [](const testing::TestParamInfo<ConfigurationCase>& info) { return info.param.name; });

struct SplitCase {
    const char* name;
    QString url;
    QString host;
    QString port;
    // getUrlWithHost with host "10.1.1.1" and no port of its own.
    QString withOtherHost;
    QString nuvelix;
};

class UrlParts : public testing::TestWithParam<SplitCase> {};

TEST_P(UrlParts, AreSplitAndJoinedAgain)
{
    const SplitCase& row = GetParam();
    EXPECT_EQ(TVoltariConnectionFactory::getIpFromUrl(row.url), row.host);
    EXPECT_EQ(TVoltariConnectionFactory::getPortFromUrl(row.url), row.port);
    EXPECT_EQ(
        TVoltariConnectionFactory::getUrlWithHost(row.url, QStringLiteral("10.1.1.1"), QString()),
        row.withOtherHost);
    EXPECT_EQ(TVoltariConnectionFactory::getUrlNuvelix(row.url), row.nuvelix);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UrlParts,
    testing::Values(
        SplitCase{"HostPortAndPath", testBaseUrl, QStringLiteral("10.0.0.7"),
                  QStringLiteral("8180"), QStringLiteral("http://10.1.1.1:8180/master-api/rest/"),
                  QStringLiteral("http://10.0.0.7:8180/BrevantX/")},
        SplitCase{"NoPort", QStringLiteral("https://10.0.0.7/nuvelix/rest/"),
                  QStringLiteral("10.0.0.7"), QString(),
                  QStringLiteral("https://10.1.1.1:/nuvelix/rest/"),
                  QStringLiteral("https://10.0.0.7:/BrevantX/")},
        SplitCase{"EmptyPort", QStringLiteral("http://10.0.0.7:/rest/"), QStringLiteral("10.0.0.7"),
                  QString(), QStringLiteral("http://10.1.1.1:/rest/"),
                  QStringLiteral("http://10.0.0.7:/BrevantX/")},
        SplitCase{"NoPathAtAll", QStringLiteral("http://10.0.0.7:8180"), QStringLiteral("10.0.0.7"),
                  QStringLiteral("8180"), QStringLiteral("http://10.1.1.1:8180/"),
                  QStringLiteral("http://10.0.0.7:8180/BrevantX/")},
        SplitCase{"Ipv6InBrackets", QStringLiteral("http://[fe80::1:2]:8443/rest/x"),
                  QStringLiteral("fe80::1:2"), QStringLiteral("8443"),
                  QStringLiteral("http://10.1.1.1:8443/rest/"),
                  QStringLiteral("http://fe80::1:2:8443/BrevantX/")},
        SplitCase{"UserAndPasswordSplitOff",
                  QStringLiteral("http://ana:se:cr@et@10.0.0.7:8180/rest/"),
                  QStringLiteral("10.0.0.7"), QStringLiteral("8180"),
                  QStringLiteral("http://10.1.1.1:8180/rest/"),
                  QStringLiteral("http://10.0.0.7:8180/BrevantX/")},
        SplitCase{"BackslashesAfterTheScheme",
                  QStringLiteral("http://10.0.0.7:8180\\master-api\\rest\\receita.json"),
                  QStringLiteral("10.0.0.7"), QStringLiteral("8180"),
                  QStringLiteral("http://10.1.1.1:8180/master-api/rest/"),
                  QStringLiteral("http://10.0.0.7:8180/BrevantX/")},
        // The query is cut before the last "/" is looked for.
        SplitCase{"SlashInTheQuery", QStringLiteral("http://10.0.0.7:8180/a/doc?next=/b/c"),
                  QStringLiteral("10.0.0.7"), QStringLiteral("8180"),
                  QStringLiteral("http://10.1.1.1:8180/a/"),
                  QStringLiteral("http://10.0.0.7:8180/BrevantX/")},
        SplitCase{"NoSchemeSeparator", QStringLiteral("10.0.0.7:8180/rest/doc"), QString(),
                  QString(), QStringLiteral("://10.1.1.1:/10.0.0.7:8180/rest/"),
                  QStringLiteral("://:/BrevantX/")}),
    [](const testing::TestParamInfo<SplitCase>& info) { return info.param.name; });

} // namespace
