#pragma once

#include "ReceitaRestResult.h"

#include <QJsonObject>
#include <stdexcept>

// A recipe document that parses as JSON but lacks a member, holds null in one, or has a size
// that is no number.
class ERecipeConversionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads the recipe header and its artefacts (in array order) from a parsed recipe object into
// `result`. Member names match without regard to letter case; every member is required but an
// artefact's "sha256", which older recipes lack.
void readRecipeJson(const QJsonObject& document, TReceitaRestResult& result);
