#pragma once

#include "RecipeRecords.h"

#include <QList>
#include <QString>

// A recipe as the update service or the local store delivered it, or the reason it could not
// be had (MensagemErroServidor).
class TReceitaRestResult final {
public:
    TSQLReceita receita;
    QList<TSQLArtefato> artefatos;
    QString MensagemErroServidor;

    // The header and one line per artefact, joined by CR LF, for messages to the user.
    QString toString() const;
};
