// The pictures stored with a product in its InvSpec row: the scheme as the editor
// draws it and the two label overlays, as SVG, and how a stored picture is drawn back.
#pragma once

#include <QByteArray>
#include <QRectF>
#include <QSize>
#include <QString>

#include "construction/persistence.h"

class QPainter;

namespace velaris {

// Logical size of the stored pictures.
constexpr QSize SchemePictureSize{353, 245};

// Draws Scheme, SchemeSimpl (labels "A" + n of the elements that are not default
// profiles of the product's system, with the ElTyp text that explains them) and
// SchCnstr (labels "Э" + element number and "K" + construction number). Unselects every
// element and joint first; size lines are off in the scheme mode (a standard scheme).
// An overlay without any label stays empty.
TSchemePictures DrawSchemePictures(TIzdData& izd, bool schemeMode);

// The picture writer handed to StoreProduct.
SchemePictureWriter SchemePicturesWriter();

// Draws a stored picture into the rectangle; false when the bytes hold no picture.
bool DrawStoredPicture(QPainter& canvas, const QRectF& target, const QByteArray& picture);

} // namespace velaris
