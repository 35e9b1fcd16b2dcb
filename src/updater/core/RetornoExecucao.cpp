#include "RetornoExecucao.h"

namespace {

QString outcomeText(TTPExecucao outcome)
{
    switch (outcome) {
    case TTPExecucao::tpeSemConexao:
        return QStringLiteral("No hay conexión con el servidor Solvane en:\r\n\r\n%s");
    case TTPExecucao::tpeEmExecucao:
        return QStringLiteral(
            "No se puede actualizar archivos, cierre el Brevant y vuelva a intentarlo");
    case TTPExecucao::tpeSemReceita:
        return QStringLiteral("¡¡Receta no encotrada para '%s/%s'!!\r\n%s");
    case TTPExecucao::tpeCorrompido:
        return QStringLiteral("No es posible descargar correctamente los siguientes "
                              "artefactos:\r\n\r\n%s\r\nIntente de nuevo, si persiste el error, "
                              "póngase en contacto con el soporte.");
    case TTPExecucao::tpeSemEspacio:
        return QStringLiteral("No hay espacio libre suficiente en el disco para descargar los "
                              "archivos de la versión en:\r\n\r\n%s\r\n\r\nLibere espacio "
                              "en el disco y vuelva a intentarlo.");
    case TTPExecucao::tpeSemArtefatos:
        return QStringLiteral("No hay artefactos para esta receta:\r\n\r\n%s");
    case TTPExecucao::tpeInstalacaoOcupada:
        return QStringLiteral("Otro programa está actualizando esta instalación desde hace más "
                              "de %s minutos (%s).\r\n\r\nVuelva a intentarlo más tarde; si "
                              "persiste, póngase en contacto con el soporte.");
    case TTPExecucao::tpeAgenteAusente:
        return QStringLiteral("El servicio de actualización de esta instalación no responde "
                              "(%s).\r\n\r\nVuelva a intentarlo en unos minutos; si persiste, "
                              "avise al administrador del equipo.");
    case TTPExecucao::tpeFalhaAgente:
        return QStringLiteral("El servicio de actualización de esta instalación no pudo preparar "
                              "la versión %s:\r\n\r\n%s\r\n\r\nVuelva a intentarlo; si persiste, "
                              "avise al administrador del equipo.");
    case TTPExecucao::tpeOk:
    case TTPExecucao::tpeModoLocal:
    case TTPExecucao::tpeReloadApp:
        break;
    }
    return QString();
}

// Fills each "%s" with the next value; the values are inserted as they are, so a "%" in them
// stays text.
QString fill(const QString& text, const QStringList& values)
{
    static const QString placeholder = QStringLiteral("%s");
    QString result;
    qsizetype from = 0;
    qsizetype next = 0;
    for (qsizetype at = text.indexOf(placeholder); at >= 0; at = text.indexOf(placeholder, from)) {
        result += text.mid(from, at - from);
        if (next < values.size()) {
            result += values.at(next++);
        }
        from = at + placeholder.size();
    }
    return result + text.mid(from);
}

} // namespace

TRetornoExecucao& TRetornoExecucao::setMensagem(TTPExecucao aTipoExecucao,
                                                const QStringList& aValue)
{
    fTipoExecucao = aTipoExecucao;
    if (aTipoExecucao != TTPExecucao::tpeModoLocal) {
        fMensagem = fill(outcomeText(aTipoExecucao), aValue);
    }
    return *this;
}

TRetornoExecucao& TRetornoExecucao::setMensagemPronta(TTPExecucao aTipoExecucao,
                                                      const QString& aMensagem)
{
    fTipoExecucao = aTipoExecucao;
    fMensagem = aMensagem;
    return *this;
}

QString outcomeName(TTPExecucao outcome)
{
    static const char* const names[] = {
        "tpeOk",         "tpeSemConexao",        "tpeEmExecucao",    "tpeSemReceita",
        "tpeCorrompido", "tpeSemEspacio",        "tpeSemArtefatos",  "tpeModoLocal",
        "tpeReloadApp",  "tpeInstalacaoOcupada", "tpeAgenteAusente", "tpeFalhaAgente"};
    return QString::fromLatin1(names[static_cast<int>(outcome)]);
}
