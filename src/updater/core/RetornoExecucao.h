#pragma once

#include <QString>
#include <QStringList>

enum class TTPExecucao {
    tpeOk,
    tpeSemConexao,
    tpeEmExecucao,
    tpeSemReceita,
    tpeCorrompido,
    // The disk that holds the repository is full.
    tpeSemEspacio,
    tpeSemArtefatos,
    tpeModoLocal,
    tpeReloadApp,
    // Another program kept writing the installation longer than this one waits.
    tpeInstalacaoOcupada,
    // The installation's update agent could not be reached, went silent or went away.
    tpeAgenteAusente,
    // The update agent met an error of its own (its store, its disk) while preparing the version.
    tpeFalhaAgente
};

// The outcome's name as the code spells it ("tpeOk"), for the run log.
QString outcomeName(TTPExecucao outcome);

// The outcome of an update run and the text the user is shown for it.
class TRetornoExecucao final {
public:
    TTPExecucao TipoExecucao() const { return fTipoExecucao; }
    const QString& Mensagem() const { return fMensagem; }

    // Sets the outcome and builds the message from the outcome's text, its "%s" placeholders
    // filled with `aValue` in order. tpeModoLocal keeps the message as it was.
    TRetornoExecucao& setMensagem(TTPExecucao aTipoExecucao, const QStringList& aValue = {});
    // Sets the outcome with a message already made (the update agent's, which made it with
    // setMensagem).
    TRetornoExecucao& setMensagemPronta(TTPExecucao aTipoExecucao, const QString& aMensagem);

private:
    TTPExecucao fTipoExecucao = TTPExecucao::tpeOk;
    QString fMensagem;
};
