/*
 * Builds a lookup answer from its parts and renders it as four labelled lines, the kind put into
 * words by TipoRespostaText.
 */
#include "UrlResponse.h"

#include "ShortDate.h"

QString TipoRespostaText(TTipoResposta value)
{
    switch (value) {
    case TTipoResposta::trSemProduto:
        return QStringLiteral("Sem Retorno");
    case TTipoResposta::trComProdutoOffLine:
        return QStringLiteral("Com Produto OffLine");
    case TTipoResposta::trComProdutoOnLine:
        return QStringLiteral("Com Produto OnLine");
    }
    // Reached only by a number cast to the enumeration that names none of its values.
    return QString();
}

TUrlResponse::TUrlResponse(TTipoResposta aTipoResposta, QString aUrl, QString aServicoAppUrl,
                           QDateTime aDataProcessamento)
    : TipoResposta(aTipoResposta)
    , Url(std::move(aUrl))
    , ServicoAppUrl(std::move(aServicoAppUrl))
    , DataProcessamento(std::move(aDataProcessamento))
{}

QString TUrlResponse::toString() const
{
    // One arg call with all the values fills the places in a single pass, so the %20 of a URL is
    // not taken for a place of its own.
    return QStringLiteral(
               "Tipo Resposta: %1\r\nUrl : %2\r\nServicoApp: %3\r\nData Processamento: %4")
        .arg(TipoRespostaText(TipoResposta), Url, ServicoAppUrl, shortDate(DataProcessamento));
}
