/*
 * Declares a lookup result as a plain value, a kind with two URLs and a time, together with its
 * text form.
 */
#pragma once

#include <QDateTime>
#include <QString>

// The numbers are written out, so reordering the names does not change them.
enum class TTipoResposta { trSemProduto = 0, trComProdutoOffLine = 1, trComProdutoOnLine = 2 };

QString TipoRespostaText(TTipoResposta value);

// The answer of the e-invoicing lookup for a schema.
class TUrlResponse final {
public:
    TUrlResponse(TTipoResposta aTipoResposta, QString aUrl, QString aServicoAppUrl,
                 QDateTime aDataProcessamento);

    TTipoResposta TipoResposta;
    QString Url;
    QString ServicoAppUrl;
    QDateTime DataProcessamento;

    QString toString() const;
};
