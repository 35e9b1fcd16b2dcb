#include "ExitCode.h"

#include "RunLog.h"

QString exitCodeMeaning(TExitCode code)
{
    switch (code) {
    case TExitCode::ok:
        return QStringLiteral("hecha");
    case TExitCode::unhandledError:
        return QStringLiteral("un error detuvo la ejecución");
    case TExitCode::noLaunchToken:
        return QStringLiteral("el actualizador no fue iniciado por Brevant.exe");
    case TExitCode::badParameters:
        return QStringLiteral("faltan parámetros o no son válidos; uso: Brevant.exe --prefetch "
                              "/LOGONDATABASE=NOMBRE /SCHEMA=NOMBRE");
    case TExitCode::updaterRunning:
        return QStringLiteral("otro actualizador está en ejecución; no se tocó nada");
    case TExitCode::databaseUnreadable:
        return QStringLiteral("no se pudo leer la base de datos o el esquema");
    case TExitCode::noRecipe:
        return QStringLiteral("no hay receta para la versión del esquema");
    case TExitCode::damagedDownloads:
        return QStringLiteral("archivos descargados dañados");
    case TExitCode::diskFull:
        return QStringLiteral("no hay espacio libre suficiente en el disco");
    case TExitCode::clientRunning:
        return QStringLiteral("el Brevant de esta instalación está en ejecución");
    case TExitCode::otherFailure:
        return QStringLiteral("la actualización no se completó");
    case TExitCode::updateAgentUnavailable:
        return QStringLiteral("el servicio de actualización de esta instalación no responde");
    }
    return {};
}

int endPrefetch(TExitCode code)
{
    const int number = static_cast<int>(code);
    TRunLog::write(QStringLiteral("descarga anticipada: %1 (código de salida %2)")
                       .arg(exitCodeMeaning(code))
                       .arg(number));
    return number;
}
