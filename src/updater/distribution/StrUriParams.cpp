/*
 * Substitutes placeholders in one string, call by call, so the order counts when a value contains
 * another placeholder.
 */
#include "StrUriParams.h"

TStrUriParams::TStrUriParams(QString base)
    : fBase(std::move(base))
{}

TStrUriParams TStrUriParams::builder(const QString& base)
{
    return TStrUriParams(base);
}

TStrUriParams& TStrUriParams::paramValue(const QString& param, const QString& value)
{
    fBase.replace(param, value, Qt::CaseInsensitive);
    return *this;
}
