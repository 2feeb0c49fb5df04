// A product's construction as one JSON object: what `velaris-cli show` prints, so an
// engineer can see the derived joints, outlines and construction values.
#pragma once

#include <QJsonObject>

#include "construction/model.h"

namespace velaris {

QJsonObject ProductJson(const TIzdData& izd);

} // namespace velaris
