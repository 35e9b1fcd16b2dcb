#include "distribution/ConfigSchema.h"
#include "distribution/ReceitaRestResult.h"
#include "distribution/UrlResponse.h"

#include <QLocale>
#include <gtest/gtest.h>

namespace {

TEST(RecipeModel, ResultTextHasTheHeaderLinesThenOneLinePerArtefact)
{
    TReceitaRestResult result;
    EXPECT_EQ(result.toString(), QStringLiteral("ProductID: \r\nProdutoNome: \r\nSchemaName: "
                                                "\r\nversaoProduto: \r\nversaoBanco: "));
    result.receita = {0,
                      QStringLiteral("BREVANT"),
                      QStringLiteral("Imbriq ERP"),
                      QStringLiteral("10.2"),
                      QStringLiteral("ERP"),
                      QStringLiteral("77")};
    EXPECT_EQ(result.toString(),
              QStringLiteral("ProductID: BREVANT\r\nProdutoNome: Imbriq ERP\r\nSchemaName: ERP"
                             "\r\nversaoProduto: 10.2\r\nversaoBanco: 77"));
    result.artefatos.append({0, QStringLiteral("brevant"), QStringLiteral("exe"),
                             QStringLiteral("10.2"), QStringLiteral("APP/brevant.exe"),
                             QStringLiteral("AB"), 3});
    EXPECT_TRUE(result.toString().endsWith(QStringLiteral(
        "versaoBanco: 77\r\nArtefato nome: brevant versão:10.2 fileUri:APP/brevant.exe")));
}

TEST(RecipeModel, DatesShowOnlyTheShortDate)
{
    const QDateTime moment(QDate(2024, 3, 5), QTime(13, 45, 7));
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
    EXPECT_EQ(TipoRespostaText(TTipoResposta::trSemProduto), QStringLiteral("Sem Retorno"));
    EXPECT_EQ(TipoRespostaText(TTipoResposta::trComProdutoOffLine),
              QStringLiteral("Com Produto OffLine"));
}

} // namespace
