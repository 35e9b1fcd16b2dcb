/*
 * Checks how recipe data is turned into text and read from JSON. The first two tests build the
 * result, schema and response types by hand and compare their toString() output in full, labels
 * and line breaks included. The parameterised tests paste one varying fragment into a fixed recipe
 * text, parse it with Qt and pass the object to readRecipeJson, then look at the single artefact
 * it fills in. They cover the range of a file size and the optional SHA-256.
 */
#include "distribution/ConfigSchema.h"
#include "distribution/ReceitaRestResult.h"
#include "distribution/RecipeJson.h"
#include "distribution/UrlResponse.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <gtest/gtest.h>
#include <optional>

namespace {

TEST(RecipeModel, ResultTextHasTheHeaderLinesThenOneLinePerArtefact)
{
    // A result nobody has filled still prints all five labels with empty values, so the text keeps
    // its five header lines.
    TReceitaRestResult result;
    EXPECT_EQ(result.toString(), QStringLiteral("ProductID: \r\nProdutoNome: \r\nSchemaName: "
                                                "\r\nversaoProduto: \r\nversaoBanco: "));
    // The initialiser follows the member order, which is not the print order: the version comes
    // before the schema here, but SchemaName is printed before versaoProduto. Since "10.2" and
    // "ERP" differ, a mix-up of the two would show.
    result.receita = {0,
                      QStringLiteral("BREVANT"),
                      QStringLiteral("Imbriq ERP"),
                      QStringLiteral("10.2"),
                      QStringLiteral("ERP"),
                      QStringLiteral("77")};
    EXPECT_EQ(result.toString(),
              QStringLiteral("ProductID: BREVANT\r\nProdutoNome: Imbriq ERP\r\nSchemaName: ERP"
                             "\r\nversaoProduto: 10.2\r\nversaoBanco: 77"));
    // The extension, the hash and the size are set but do not appear in the artefact's line. Each
    // artefact line starts with its own line break, so the text ends without one.
    result.artefatos.append({0, QStringLiteral("brevant"), QStringLiteral("exe"),
                             QStringLiteral("10.2"), QStringLiteral("APP/brevant.exe"),
                             QStringLiteral("AB"), 3});
    EXPECT_TRUE(result.toString().endsWith(QStringLiteral(
        "versaoBanco: 77\r\nArtefato nome: brevant versão:10.2 fileUri:APP/brevant.exe")));
}

TEST(RecipeModel, DatesShowOnlyTheShortDate)
{
    // The time is not midnight, so a time that slipped into the text would be visible.
    const QDateTime moment(QDate(2024, 3, 5), QTime(13, 45, 7));
    // The expected date is formatted with the system locale at run time, because the short format
    // differs from machine to machine.
    const QString date = QLocale::system().toString(QDate(2024, 3, 5), QLocale::ShortFormat);
    TConfig_Schema schema{QStringLiteral("BREVANT"),
                          moment,
                          QStringLiteral("12"),
                          QStringLiteral("11"),
                          moment,
                          QStringLiteral("10.2"),
                          QStringLiteral("http://127.0.0.1:8180/rest/")};
    EXPECT_EQ(schema.toString(),
              QStringLiteral("Produto: BREVANT\r\nDt. Db.Updated: ") + date +
                  QStringLiteral("\r\nDb Revision: 12\r\nProd. RevisionDb Min.:11\r\nDt. Prod. "
                                 "Updated: ") +
                  date +
                  QStringLiteral("\r\nProd. Revision: 10.2\r\nUrl Serviço: "
                                 "http://127.0.0.1:8180/rest/"));
    EXPECT_FALSE(schema.toString().contains(QStringLiteral("13:45")));

    const TUrlResponse response(TTipoResposta::trComProdutoOnLine, QStringLiteral("http://x/"),
                                QStringLiteral("http://y/"), moment);
    EXPECT_EQ(response.toString(), QStringLiteral("Tipo Resposta: Com Produto OnLine\r\nUrl : "
                                                  "http://x/\r\nServicoApp: http://y/\r\nData "
                                                  "Processamento: ") +
                                       date);
    // The text for this value is "Sem Retorno", which does not follow the enumerator's name.
    EXPECT_EQ(TipoRespostaText(TTipoResposta::trSemProduto), QStringLiteral("Sem Retorno"));
    EXPECT_EQ(TipoRespostaText(TTipoResposta::trComProdutoOffLine),
              QStringLiteral("Com Produto OffLine"));
}

struct SizeCase {
    // Becomes the last part of the test's name, so it must be unique in the suite and hold only
    // letters, digits and underscores.
    const char* name;
    // Raw JSON text, pasted in unquoted. A case that wants a JSON string brings its own quotes, as
    // "AsText" does.
    const char* filesize;
    // Empty when the recipe is refused.
    std::optional<qint64> read;
};

class RecipeSize : public testing::TestWithParam<SizeCase> {};

TEST_P(RecipeSize, IsAWholeNumberOfBytesAboveTwoGibibytesToo)
{
    const QJsonObject document =
        QJsonDocument::fromJson(
            QByteArray(R"({"produtoID":"P","produtoNome":"N","versaoProduto":"1","schemaName":"S",)"
                       R"("versaoBanco":"1","artefatos":[{"nome":"a","extensao":"b","versao":"1",)"
                       R"("fileUri":"a.b","sha1":"X","filesize":)") +
            GetParam().filesize + "}]}")
            .object();
    // A parse error gives an empty object. Without this check a mistyped case could pass as a
    // refused recipe for the wrong reason.
    ASSERT_FALSE(document.isEmpty()) << GetParam().filesize;
    TReceitaRestResult result;
    if (GetParam().read) {
        readRecipeJson(document, result);
        ASSERT_EQ(result.artefatos.size(), 1);
        EXPECT_EQ(result.artefatos[0].filesize, *GetParam().read);
    } else {
        // Only the exception type is checked, not what the result holds after the throw.
        EXPECT_THROW(readRecipeJson(document, result), ERecipeConversionError);
    }
}

// 2149483647 lies 2000000 above the signed 32-bit maximum of 2147483647. 9007199254740992 is 2^53,
// up to which a double holds every whole number exactly. "5e9" is accepted because its value is
// whole, whatever its notation, while 1.5 is not. The twenty-digit text exceeds the qint64 maximum
// of about 9.22e18.
INSTANTIATE_TEST_SUITE_P(
    Cases, RecipeSize,
    testing::Values(SizeCase{"Small", "1024", 1024},
                    SizeCase{"AboveTheSigned32BitRange", "2149483647", 2149483647LL},
                    SizeCase{"FiveGigabytes", "5e9", 5000000000LL},
                    SizeCase{"AsText", "\"3000000000\"", 3000000000LL},
                    SizeCase{"LargestExactNumber", "9007199254740992", 9007199254740992LL},
                    SizeCase{"BeyondExactNumbers", "1e300", std::nullopt},
                    SizeCase{"Fraction", "1.5", std::nullopt},
                    SizeCase{"TextBeyondSixtyFourBits", "\"99999999999999999999\"", std::nullopt}),
    [](const testing::TestParamInfo<SizeCase>& info) { return info.param.name; });

struct Sha256Case {
    const char* name;
    // The artefact's members after "filesize".
    const char* members;
    // Empty when the recipe gives no hash. QString compares null and empty as equal, so the test
    // does not tell the two apart.
    QString read;
};

class RecipeSha256 : public testing::TestWithParam<Sha256Case> {};

TEST_P(RecipeSha256, IsOptionalAndReadInLowerCase)
{
    const QJsonObject document =
        QJsonDocument::fromJson(
            QByteArray(R"({"produtoID":"P","produtoNome":"N","versaoProduto":"1","schemaName":"S",)"
                       R"("versaoBanco":"1","artefatos":[{"nome":"a","extensao":"b","versao":"1",)"
                       R"("fileUri":"a.b","sha1":"X","filesize":1)") +
            GetParam().members + "}]}")
            .object();
    ASSERT_FALSE(document.isEmpty()) << GetParam().members;
    TReceitaRestResult result;
    readRecipeJson(document, result);
    ASSERT_EQ(result.artefatos.size(), 1);
    EXPECT_EQ(result.artefatos[0].sha256, GetParam().read);
}

// The SHA-256 of the three bytes "abc", in the lower case that the reader must produce from either
// spelling.
const QString abcSha256 =
    QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");

// Each fragment that adds a member starts with a comma, because it follows "filesize":1 directly.
// The last case changes the case of the member's name as well as of the digits, so both the lookup
// and the value have to cope with it.
INSTANTIATE_TEST_SUITE_P(
    Cases, RecipeSha256,
    testing::Values(
        Sha256Case{"Absent", "", QString()}, Sha256Case{"Null", R"(,"sha256":null)", QString()},
        Sha256Case{
            "LowerCase",
            R"(,"sha256":"ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad")",
            abcSha256},
        Sha256Case{
            "UpperCaseMemberAndDigits",
            R"(,"SHA256":"BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD")",
            abcSha256}),
    [](const testing::TestParamInfo<Sha256Case>& info) { return info.param.name; });

} // namespace
