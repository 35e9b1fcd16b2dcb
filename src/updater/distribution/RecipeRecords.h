#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

// The records the artefact distribution passes around and keeps in the local store. ID is the
// store's row id, 0 while the record was never stored.

struct TSQLReceita {
    qint64 ID = 0;
    QString produtoID;
    QString produtoNome;
    QString versaoProduto;
    QString schemaName;
    QString versaoBanco;
    // The recipe document exactly as served and the base64 of its signature, kept where
    // recipes are signed so that a stored recipe is checked again before it is used; empty
    // otherwise.
    QByteArray corpo = QByteArray();
    QString assinatura = QString();
};

struct TSQLArtefato {
    qint64 ID = 0;
    QString nome;
    QString extensao;
    QString versao;
    // Relative path with "/" separators: names the download and the place in the repository.
    QString fileUri;
    QString sha1;
    // Expected size, for progress and totals only.
    // Bytes; 64 bits, because an artefact may well pass 2 GiB.
    qint64 filesize = 0;
    // Lower-case hexadecimal; empty in recipes that carry only the SHA-1.
    QString sha256 = QString();
};

// Ties an artefact (Dest) to its recipe (Source) in the local store.
struct TSQLArtefatosDaReceita {
    qint64 ID = 0;
    qint64 Source = 0;
    qint64 Dest = 0;
    QDateTime AssociationTime;
};

struct TSQLConfigGeral {
    qint64 ID = 0;
    QDateTime UltimoBoot;
    QString UltimoTNS;
    QString Question;
};
