#include "ReceitaRestResult.h"

QString TReceitaRestResult::toString() const
{
    QString text = QStringLiteral("ProductID: ") + receita.produtoID +
                   QStringLiteral("\r\nProdutoNome: ") + receita.produtoNome +
                   QStringLiteral("\r\nSchemaName: ") + receita.schemaName +
                   QStringLiteral("\r\nversaoProduto: ") + receita.versaoProduto +
                   QStringLiteral("\r\nversaoBanco: ") + receita.versaoBanco;
    for (const TSQLArtefato& artefato : artefatos) {
        text += QStringLiteral("\r\nArtefato nome: ") + artefato.nome + QStringLiteral(" versão:") +
                artefato.versao + QStringLiteral(" fileUri:") + artefato.fileUri;
    }
    return text;
}
