#include "ConfigSchema.h"

#include "ShortDate.h"

QString TConfig_Schema::toString() const
{
    return QStringLiteral("Produto: ") + produto + QStringLiteral("\r\nDt. Db.Updated: ") +
           shortDate(dbdateupdated) + QStringLiteral("\r\nDb Revision: ") + dbrevision +
           QStringLiteral("\r\nProd. RevisionDb Min.:") + prodrevisiondbmin +
           QStringLiteral("\r\nDt. Prod. Updated: ") + shortDate(productdateupdated) +
           QStringLiteral("\r\nProd. Revision: ") + productversion +
           QStringLiteral("\r\nUrl Serviço: ") + servicoappurl;
}
